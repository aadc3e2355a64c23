#pragma once

// What the window and dialog suites both build: a palette file, a main window
// over a fresh state, opening a file, clicking cells, the go-to command, the
// buffer as bytes and a snapshot of everything the window shows.

#include "fakeprompts.h"
#include "testfiles.h"
#include "frmmain.h"
#include "globalstate.h"
#include "hextext.h"
#include "widgets.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace testsupport {

// A palette file whose colour k is colour(k), cut or padded to size bytes.
inline QByteArray paletteFileBytes(const std::function<std::uint32_t(int)>& colour, int size = PaletteFileSize)
{
    QByteArray bytes;
    for (int k = 0; k < 64; ++k) {
        const std::uint32_t c = colour(k);
        bytes.append(char(redOf(c))).append(char(greenOf(c))).append(char(blueOf(c)));
    }
    bytes.resize(size, char(0x7F));
    return bytes;
}

// The caption of the offset label for a selected offset.
inline QString selectionText(std::uint32_t offset)
{
    return QStringLiteral("0x") + padHex(hexText(offset), 8);
}

inline QString cellText(int k, const QString& caption, std::uint32_t back, std::uint32_t fore, const QString& tag)
{
    return QStringLiteral("cell %1 '%2' back %3 fore %4 tag %5")
        .arg(k)
        .arg(caption)
        .arg(back, 6, 16, QLatin1Char('0'))
        .arg(fore, 6, 16, QLatin1Char('0'))
        .arg(tag);
}

// What the grid and the offset column show, one line per item.
inline QStringList pageShown(const frmMain& w)
{
    QStringList out;
    for (const PrintBox::Line& line : w.picOffset()->lines())
        out << QStringLiteral("line %1 %2").arg(line.y).arg(line.text);
    for (int k = 0; k < frmMain::CellCount; ++k) {
        const ClickLabel& c = *w.lblColor(k);
        out << cellText(k, c.text(), c.backColor(), c.foreColor(), c.tag);
    }
    return out;
}

// The same for the page model's view of the page at start, in the window's state.
inline QStringList pageExpected(const GlobalState& state, std::int32_t start)
{
    const PageView view = buildPageView(state.document.bytes(), state.colors, state.HideUnlikelyValues, start);
    QStringList out;
    for (const OffsetLine& line : view.lines)
        out << QStringLiteral("line %1 %2").arg(line.y).arg(line.text);
    for (int k = 0; k < frmMain::CellCount; ++k) {
        const PageCell& c = view.cells[static_cast<std::size_t>(k)];
        out << cellText(k, c.caption, c.back, c.fore, c.tag);
    }
    return out;
}

// The controls that wait for the first successful open, those enabled now.
inline QString enabled(const frmMain& w)
{
    QStringList on;
    const auto add = [&on](const char* name, bool enabled) {
        if (enabled)
            on << QString::fromLatin1(name);
    };
    add("picData", w.picData()->isEnabled());
    add("cmdSave", w.cmdSave()->isEnabled());
    add("mnuFileSave", w.mnuFileSave()->isEnabled());
    add("mnuFileApplyIps", w.mnuFileApplyIps()->isEnabled());
    add("mnuFileExportIps", w.mnuFileExportIps()->isEnabled());
    add("mnuEdit", w.mnuEdit()->menuAction()->isEnabled());
    add("mnuEditGoto", w.mnuEditGoto()->isEnabled());
    add("mnuEditFind", w.mnuEditFind()->isEnabled());
    add("mnuEditCopyValue", w.mnuEditCopyValue()->isEnabled());
    add("mnuEditCopyOffset", w.mnuEditCopyOffset()->isEnabled());
    add("vsFile", w.vsFile()->isEnabled());
    return on.join(QLatin1Char(' '));
}

inline const QString AllFileControls =
    QStringLiteral("picData cmdSave mnuFileSave mnuFileApplyIps mnuFileExportIps mnuEdit mnuEditGoto mnuEditFind "
                   "mnuEditCopyValue mnuEditCopyOffset vsFile");

// Everything a command could change, for the checks that a command changed nothing.
inline QStringList snapshot(const frmMain& w, const GlobalState& state)
{
    QStringList out;
    out << QStringLiteral("offset ") + w.lblOffset()->text() << QStringLiteral("value ") + w.lblHex()->text()
        << QStringLiteral("swatch %1").arg(backColorOf(*w.picHex()), 6, 16, QLatin1Char('0'))
        << QStringLiteral("scroll %1 of %2..%3").arg(w.vsFile()->value()).arg(w.vsFile()->minimum()).arg(w.vsFile()->maximum())
        << QStringLiteral("enabled ") + enabled(w) << QStringLiteral("target ") + w.saveTarget()
        << QStringLiteral("options %1 %2 %3 %4")
               .arg(state.HideUnlikelyValues)
               .arg(w.mnuHideUnlikelyValues()->isChecked())
               .arg(state.DisableXEditing)
               .arg(w.mnuDisableEditingXBytes()->isChecked());
    const QByteArray rom = bufferBytes(state.document);
    out << QStringLiteral("rom %1 bytes %2")
               .arg(rom.size())
               .arg(QString::fromLatin1(QCryptographicHash::hash(rom, QCryptographicHash::Sha1).toHex()));
    return out + pageShown(w);
}

// Presses keys written as "Right Ctrl+End PgDown" on widget, one after
// another; with no widget, each goes where the keyboard focus then is.
inline void pressKeys(QWidget* widget, const QString& keys)
{
    for (const QString& name : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QKeySequence sequence(name, QKeySequence::PortableText);
        QVERIFY2(sequence.count() == 1, qPrintable(name));
        QWidget* target = widget ? widget
                          : QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow();
        QVERIFY2(target, qPrintable(QStringLiteral("no window has the keys for ") + name));
        QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

// Which of tiles (children of container) a grab of container shows framed:
// "k black" or "k white" for tile k whose outer two-pixel ring is that one
// colour while every other pixel is as the tile draws itself alone; "k damaged"
// for any other difference. Tiles that look as they do alone are left out.
inline QString framedTiles(QWidget& container, const std::vector<QWidget*>& tiles)
{
    const QImage whole = container.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList out;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const QImage alone = tiles[k]->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage here = whole.copy(tiles[k]->geometry());
        if (here == alone)
            continue;
        bool clean = here.size() == alone.size();
        QList<QRgb> ring;
        for (int y = 0; clean && y < here.height(); ++y)
            for (int x = 0; clean && x < here.width(); ++x) {
                const bool onRing = x < 2 || y < 2 || x >= here.width() - 2 || y >= here.height() - 2;
                if (!onRing)
                    clean = here.pixel(x, y) == alone.pixel(x, y);
                else if (!ring.contains(here.pixel(x, y)))
                    ring << here.pixel(x, y);
            }
        const QRgb colour = ring.value(0);
        const QString name = colour == qRgb(0, 0, 0)         ? QStringLiteral("black")
                             : colour == qRgb(255, 255, 255) ? QStringLiteral("white")
                                                             : QString();
        out << QStringLiteral("%1 %2").arg(k).arg(clean && ring.size() == 1 && !name.isEmpty() ? name : QStringLiteral("damaged"));
    }
    return out.join(QStringLiteral(", "));
}

// The same for the main window's grid and its 160 cells.
inline QString framedCells(const frmMain& w)
{
    std::vector<QWidget*> cells;
    for (int k = 0; k < frmMain::CellCount; ++k)
        cells.push_back(w.lblColor(k));
    return framedTiles(*w.picData(), cells);
}

// A main window over a fresh state, with its program directory holding the
// palette given (none: no nes.pal) and any ROM files a test writes.
class WindowFixture {
public:
    explicit WindowFixture(const std::optional<QByteArray>& palette)
    {
        if (palette)
            writeFile(QStringLiteral("nes.pal"), *palette);
        window = std::make_unique<frmMain>(state, prompts, dir.path());
    }
    virtual ~WindowFixture() = default;

    frmMain& w() const { return *window; }

    QString pathOf(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = pathOf(name);
        testsupport::writeFile(path, bytes);
        return path;
    }

    // The Open command with path chosen in the file dialog (nothing: cancelled).
    void open(const std::optional<QString>& path)
    {
        prompts.files.append(path);
        window->mnuFileOpen()->trigger();
    }

    QString openBytes(const QByteArray& bytes, const QString& name = QStringLiteral("rom.nes"))
    {
        const QString path = writeFile(name, bytes);
        open(path);
        return path;
    }

    // The go-to command with text typed into its box (empty: cancelled).
    void gotoOffset(const QString& text)
    {
        prompts.inputAnswers.append(text);
        window->mnuEditGoto()->trigger();
    }

    void click(int k) const { QTest::mouseClick(window->lblColor(k), Qt::LeftButton); }

    // As with a real mouse, the double-click comes after a click that selects the cell.
    void doubleClick(int k) const
    {
        click(k);
        QTest::mouseDClick(window->lblColor(k), Qt::LeftButton);
    }

    QByteArray buffer() const { return bufferBytes(state.document); }

    QString topLine() const
    {
        const auto& lines = window->picOffset()->lines();
        return lines.empty() ? QString() : lines.front().text;
    }

    QStringList snap() const { return snapshot(*window, state); }

    QTemporaryDir dir;
    GlobalState state;
    FakePrompts prompts;
    std::unique_ptr<frmMain> window;
};

}  // namespace testsupport
