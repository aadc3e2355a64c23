#pragma once

// What the window and dialog suites both build: a palette file, a main window
// over a fresh state, opening a file, clicking cells, the go-to command, the
// buffer as bytes and a snapshot of everything the window shows.

#include "colorcell.h"
#include "documentsession.h"
#include "editcommands.h"
#include "fakeprompts.h"
#include "filecommands.h"
#include "fonts.h"
#include "hextext.h"
#include "mainwindow.h"
#include "offsetcolumn.h"
#include "pagegrid.h"
#include "romdocument.h"
#include "selection.h"
#include "steps.h"
#include "testfiles.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QRegion>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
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

// What the grid shows in cell k: the page last drawn, or before the first a
// black cell without a caption.
inline PageCell shownCell(const PageGrid& grid, int k)
{
    if (!grid.hasPage()) {
        PageCell blank;
        blank.caption.clear();
        return blank;
    }
    return grid.pageView().cells[static_cast<std::size_t>(k)];
}

inline QString cellCaption(const MainWindow& w, int k) { return shownCell(*w.grid(), k).caption; }
inline QString cellTag(const MainWindow& w, int k) { return shownCell(*w.grid(), k).tag; }
inline std::uint32_t cellBack(const MainWindow& w, int k) { return shownCell(*w.grid(), k).back; }
inline std::uint32_t cellFore(const MainWindow& w, int k) { return shownCell(*w.grid(), k).fore; }
inline QString topLine(const MainWindow& w)
{
    const auto& lines = w.grid()->offsetColumn().lines();
    return lines.empty() ? QString() : lines.front().text;
}

// Where a click on cell k lands, in the grid's coordinates.
inline QPoint cellPoint(int k)
{
    return PageGrid::cellRect(k).center();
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
inline QStringList pageShown(const MainWindow& w)
{
    QStringList out;
    for (const OffsetColumn::Line& line : w.grid()->offsetColumn().lines())
        out << QStringLiteral("line %1 %2").arg(line.y).arg(line.text);
    for (int k = 0; k < PageGrid::CellCount; ++k) {
        const PageCell c = shownCell(*w.grid(), k);
        out << cellText(k, c.caption, c.back, c.fore, c.tag);
    }
    return out;
}

// The same for the page model's view of the page at start, with the window's options.
inline QStringList pageExpected(const MainWindow& w, const RomDocument& document, const ColorTable& colors,
                                std::int32_t start)
{
    const PageView view =
        buildPageView(document.bytes(), colors, w.options().hideUnlikelyValues, start, document.header().headerLength());
    QStringList out;
    for (const OffsetLine& line : view.lines)
        out << QStringLiteral("line %1 %2").arg(line.y).arg(line.text);
    for (int k = 0; k < PageGrid::CellCount; ++k) {
        const PageCell& c = view.cells[static_cast<std::size_t>(k)];
        out << cellText(k, c.caption, c.back, c.fore, c.tag);
    }
    return out;
}

// The controls that wait for the first successful open, those enabled now.
inline QString enabled(const MainWindow& w)
{
    QStringList on;
    const auto add = [&on](const QString& name, bool enabled) {
        if (enabled)
            on << name;
    };
    // A command shows as its id followed by "Action".
    const auto commands = [&w, &add](std::initializer_list<const char*> ids) {
        for (const char* id : ids)
            add(QString::fromLatin1(id) + QStringLiteral("Action"), w.action(QString::fromLatin1(id))->isEnabled());
    };
    add(QStringLiteral("grid"), w.grid()->isEnabled());
    add(QStringLiteral("saveButton"), w.saveButton()->isEnabled());
    commands({"save", "saveAs", "applyPatch", "exportPatch", "exportBpsPatch", "compare", "runInEmulator"});
    add(QStringLiteral("editMenu"), w.editMenu()->menuAction()->isEnabled());
    commands({"goto", "find", "findNext", "findPrevious", "findAll", "nextChange", "previousChange", "copyValue",
              "copyOffset"});
    add(QStringLiteral("viewMenu"), w.viewMenu()->menuAction()->isEnabled());
    commands({"tilePreview", "romInformation"});
    add(QStringLiteral("pageScrollBar"), w.grid()->pageScrollBar()->isEnabled());
    return on.join(QLatin1Char(' '));
}

inline const QString AllFileControls =
    QStringLiteral("grid saveButton saveAction saveAsAction applyPatchAction exportPatchAction "
                   "exportBpsPatchAction compareAction runInEmulatorAction "
                   "editMenu gotoAction findAction findNextAction findPreviousAction findAllAction "
                   "nextChangeAction previousChangeAction "
                   "copyValueAction copyOffsetAction "
                   "viewMenu tilePreviewAction romInformationAction "
                   "pageScrollBar");

// Everything a command could change, for the checks that a command changed nothing.
inline QStringList snapshot(const MainWindow& w, const RomDocument& document)
{
    QStringList out;
    const QScrollBar& bar = *w.grid()->pageScrollBar();
    out << QStringLiteral("offset ") + w.offsetLabel()->text() << QStringLiteral("value ") + w.valueLabel()->text()
        << QStringLiteral("swatch %1").arg(backColorOf(*w.valueSwatch()), 6, 16, QLatin1Char('0'))
        << QStringLiteral("scroll %1 of %2..%3").arg(bar.value()).arg(bar.minimum()).arg(bar.maximum())
        << QStringLiteral("enabled ") + enabled(w) << QStringLiteral("target ") + w.saveTarget()
        << QStringLiteral("options %1 %2")
               .arg(w.action("hideUnlikelyValues")->isChecked())
               .arg(w.action("disableXEditing")->isChecked());
    const QByteArray rom = bufferBytes(document);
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
// colour while every other pixel is as alone(k) draws it; "k damaged" for any
// other difference. Tiles that look as they do alone are left out.
inline QString framedTiles(QWidget& container, const std::vector<QRect>& tiles,
                           const std::function<QImage(std::size_t)>& alone)
{
    const QImage whole = container.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList out;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const QImage single = alone(k).convertToFormat(QImage::Format_RGB32);
        const QImage here = whole.copy(tiles[k]);
        if (here == single)
            continue;
        bool clean = here.size() == single.size();
        QList<QRgb> ring;
        for (int y = 0; clean && y < here.height(); ++y)
            for (int x = 0; clean && x < here.width(); ++x) {
                const bool onRing = x < 2 || y < 2 || x >= here.width() - 2 || y >= here.height() - 2;
                if (!onRing)
                    clean = here.pixel(x, y) == single.pixel(x, y);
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

// The same for widgets laid out in container.
inline QString framedTiles(QWidget& container, const std::vector<QWidget*>& tiles)
{
    std::vector<QRect> places;
    for (QWidget* t : tiles)
        places.push_back(t->geometry());
    return framedTiles(container, places, [&tiles](std::size_t k) { return tiles[k]->grab().toImage(); });
}

// A cell drawn as a label of its caption and colours would draw it: the look
// the grid's cells keep, pixel for pixel.
inline QImage cellAsLabel(const PageCell& cell)
{
    QLabel label;
    label.setFixedSize(CellSize, CellSize);
    label.setFont(courierFont(8.25));
    label.setAlignment(Qt::AlignCenter);
    setBackColor(label, cell.back);
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, toQColor(cell.fore));
    label.setPalette(p);
    label.setText(cell.caption);
    return label.grab().toImage();
}

// The mark of a changed cell over image, a cell's picture: the pixels x left of
// and y below its top-right pixel with x + y <= 5, in the frame's colour for back.
inline QImage withChangeMark(const QImage& image, std::uint32_t back)
{
    QImage marked = image.convertToFormat(QImage::Format_RGB32);
    const QRgb colour = toQColor(frameColorFor(back)).rgb();
    for (int y = 0; y <= 5; ++y)
        for (int x = 0; x + y <= 5; ++x)
            marked.setPixel(marked.width() - 1 - x, y, colour);
    return marked;
}

// The same for the main window's grid and its 160 cells, each with its mark where the grid drew one.
inline QString framedCells(const MainWindow& w)
{
    std::vector<QRect> cells;
    for (int k = 0; k < PageGrid::CellCount; ++k)
        cells.push_back(PageGrid::cellRect(k));
    const PageGrid& grid = *w.grid();
    return framedTiles(*w.grid(), cells, [&grid](std::size_t k) {
        const PageCell cell = shownCell(grid, int(k));
        const QImage alone = cellAsLabel(cell);
        return grid.hasPage() && grid.markedCells()[k] ? withChangeMark(alone, cell.back) : alone;
    });
}

// The grid's page: the offset column and the cells, without the scroll bar.
inline QRect pageArea()
{
    return PageGrid::offsetColumnRect().united(PageGrid::cellRect(PageGrid::CellCount - 1));
}

// The region a widget really repainted since the last take(): grab() draws a
// widget afresh, so only this tells whether the screen was brought up to date.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~PaintRecorder() override { widget_.removeEventFilter(this); }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    // Lets the pending paints run, then gives what they covered and starts again.
    QRegion take()
    {
        QApplication::processEvents();
        QRegion region;
        for (const QRegion& r : paints_)
            region += r;
        taken_ = std::exchange(paints_, {});
        return region;
    }
    // The same, as the number of paint events that painted some of area (all of them, given none).
    int takeCount(const QRect& area = {})
    {
        take();
        return int(std::count_if(taken_.begin(), taken_.end(),
                                 [&area](const QRegion& r) { return area.isNull() || r.intersects(area); }));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            paints_.push_back(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& widget_;
    std::vector<QRegion> paints_;
    std::vector<QRegion> taken_;
};

// A main window over a fresh document, with its program directory holding the
// palette given (none: no nes.pal) and any ROM files a test writes.
class WindowFixture {
public:
    explicit WindowFixture(const std::optional<QByteArray>& palette)
    {
        if (palette)
            writeFile(QStringLiteral("nes.pal"), *palette);
        // As the program starts: the palette is read before the window is made.
        loadPaletteFile(paletteFilePath(dir.path()), session.palette(), prompts);
        window = std::make_unique<MainWindow>(session, prompts);
    }
    virtual ~WindowFixture() = default;

    MainWindow& w() const { return *window; }
    PageGrid& grid() const { return *window->grid(); }
    QScrollBar& scrollBar() const { return *window->grid()->pageScrollBar(); }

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
        window->action("open")->trigger();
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
        window->action("goto")->trigger();
    }

    // File > Apply Patch with an IPS patch file chosen.
    void applyPatch(const QByteArray& patch)
    {
        prompts.files.append(writeFile(QStringLiteral("patch.ips"), patch));
        window->action("applyPatch")->trigger();
    }

    // The steps of a script as the user takes them in the window: the
    // document's, with the patches, undo, redo and save through their
    // commands, and "click K", "goto TEXT", "scroll N" (the scroll bar's page).
    StepActions windowSteps()
    {
        return documentSteps(document, [this](const QByteArray& patch) { applyPatch(patch); }) +
               StepActions{
                   {QStringLiteral("undo"), [this](const Step&) { window->action("undo")->trigger(); }},
                   {QStringLiteral("redo"), [this](const Step&) { window->action("redo")->trigger(); }},
                   {QStringLiteral("save"), [this](const Step&) { window->action("save")->trigger(); }},
                   {QStringLiteral("click"), [this](const Step& step) { click(step.number()); }},
                   {QStringLiteral("goto"), [this](const Step& step) { gotoOffset(step.arg()); }},
                   {QStringLiteral("scroll"),
                    [this](const Step& step) { window->grid()->pageScrollBar()->setValue(step.number()); }},
               };
    }

    void click(int k) const { QTest::mouseClick(window->grid(), Qt::LeftButton, {}, cellPoint(k)); }

    // As with a real mouse, the double-click comes after a click that selects the cell.
    void doubleClick(int k) const
    {
        click(k);
        QTest::mouseDClick(window->grid(), Qt::LeftButton, {}, cellPoint(k));
    }

    QByteArray buffer() const { return bufferBytes(document); }

    QString topLine() const { return testsupport::topLine(*window); }

    QStringList snap() const { return snapshot(*window, document); }

    QTemporaryDir dir;
    DocumentSession session;
    RomDocument& document = session.document();
    Selection& selection = session.selection();
    const ColorTable& colors = session.palette().colors();
    FakePrompts prompts;
    std::unique_ptr<MainWindow> window;
};

}  // namespace testsupport
