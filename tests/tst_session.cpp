#include "colorpickerdialog.h"
#include "findallwindow.h"
#include "ipsbytes.h"
#include "patchfile.h"
#include "rominfowindow.h"
#include "testsupport.h"
#include "tilepreviewwindow.h"

#include <QSignalSpy>

using namespace testsupport;
using namespace ipsbytes;

namespace {

std::uint32_t firstColour(int k)
{
    return 0x010203u * static_cast<std::uint32_t>(k + 1);
}

// Another table, every colour differing from the first one's.
ColorTable otherTable()
{
    ColorTable table{};
    for (int k = 0; k < 64; ++k)
        table[static_cast<std::size_t>(k)] = 0xFF0000u - 0x030201u * static_cast<std::uint32_t>(k);
    return table;
}

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes(firstColour)) {}

    void showWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    PatchResult patch(const QByteArray& bytes)
    {
        return ::applyPatch(document, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())});
    }
};

// Changes the document, the selection and the palette every way there is, as
// anything but the window could; the bytes end as they were, with a step to redo.
void changeEverything(DocumentSession& session, const QString& otherFile)
{
    RomDocument& document = session.document();
    document.setByte(0x15, 0x21);
    document.history().undo();
    document.history().redo();
    const QByteArray grow = ipsPatch(rec(std::size_t(document.size()), "\x30\x31"));
    (void)applyPatch(document, {reinterpret_cast<const std::uint8_t*>(grow.constData()), std::size_t(grow.size())});
    document.history().undo();
    document.compareWith(ByteVector(std::size_t(document.size()), 0x3F));
    session.selection().setOffset(0x40);
    session.palette().setColors(otherTable());
    (void)session.open(otherFile);
}

}  // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    // The session outlives the window: it goes on changing while the window's
    // parts are torn down, one after the other, and after the window is gone.
    // Nothing it says may reach a part of the window that is already gone.
    void windowGoesBeforeTheSession()
    {
        Fixture f;
        f.showWindow();
        f.openBytes(ramp(2000));
        const QString other = f.writeFile(QStringLiteral("other.nes"), ramp(600));
        f.w().action("tilePreview")->trigger();
        f.w().action("romInformation")->trigger();
        f.w().action("findAll")->trigger();
        f.w().editCommands().setModalRunner([](QDialog& d) { static_cast<ColorPickerDialog&>(d).reject(); });
        f.doubleClick(3);
        QVERIFY(f.w().editCommands().colorPicker() != nullptr);

        // The window's last child: torn down after every part the window made before it.
        int changes = 0;
        auto* last = new QObject(&f.w());
        QObject::connect(last, &QObject::destroyed, [&] {
            changeEverything(f.session, other);
            ++changes;
        });
        f.window.reset();
        QCOMPARE(changes, 1);
        QCOMPARE(f.buffer(), ramp(600));

        // And after it: the document keeps working on its own.
        f.session.palette().setColors(ColorTable{});
        changeEverything(f.session, f.pathOf(QStringLiteral("rom.nes")));
        QCOMPARE(f.buffer(), ramp(2000));
        QCOMPARE(f.session.selection().offset(), 0);
        QVERIFY(f.document.setByte(0x10, 0x22));
        f.document.history().undo();
        QCOMPARE(f.buffer(), ramp(2000));
    }

    // The grid follows the session alone, with no command drawing: what a
    // change touches on the page is painted once, at the next paint event,
    // and what the screen shows is the page as the bytes and colours are now.
    void gridFollowsTheSession_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("paints");  // of the page area
        QTest::newRow("an edit on the page") << "set" << 1;
        QTest::newRow("an edit off the page") << "set far" << 0;
        QTest::newRow("its undo") << "undo" << 1;
        QTest::newRow("its redo") << "redo" << 1;
        QTest::newRow("a patch on the page") << "patch" << 1;
        QTest::newRow("a patch that grows the file from the page") << "grow" << 1;
        QTest::newRow("a patch that grows the file past the page") << "grow far" << 0;
        QTest::newRow("Hide unlikely values") << "hide" << 1;
        QTest::newRow("Mark changed bytes") << "marks" << 1;
        QTest::newRow("Disable editing X bytes") << "F7" << 0;
        QTest::newRow("a new palette") << "palette" << 1;
        QTest::newRow("the same palette") << "same palette" << 0;
    }
    void gridFollowsTheSession()
    {
        QFETCH(QString, change);
        QFETCH(int, paints);
        Fixture f;
        f.showWindow();
        f.openBytes(ramp(1000));
        f.gotoOffset(QStringLiteral("1F4"));  // off the 160-byte pages: the view stays there
        f.click(5);
        if (change == QLatin1String("undo") || change == QLatin1String("redo")) {
            QVERIFY(f.document.setByte(0x1F6, 0x22));
            if (change == QLatin1String("redo"))
                f.document.history().undo();
        }
        MainWindow& w = f.w();
        PaintRecorder painted(f.grid());
        painted.take();
        QSignalSpy built(&f.grid(), &PageGrid::pageShown);

        if (change == QLatin1String("set"))
            QVERIFY(f.document.setByte(0x1F6, 0x22));
        else if (change == QLatin1String("set far"))
            QVERIFY(f.document.setByte(0x10, 0x22));
        else if (change == QLatin1String("undo"))
            f.document.history().undo();
        else if (change == QLatin1String("redo"))
            f.document.history().redo();
        else if (change == QLatin1String("patch"))
            QCOMPARE(f.patch(ipsPatch(rec(0x200, "\x30\x31"))).status, PatchResult::Status::Applied);
        else if (change == QLatin1String("grow"))
            QCOMPARE(f.patch(ipsPatch(run(650, 400, '\x16'))).status, PatchResult::Status::Applied);
        else if (change == QLatin1String("grow far"))
            QCOMPARE(f.patch(ipsPatch(run(1000, 50, '\x16'))).status, PatchResult::Status::Applied);
        else if (change == QLatin1String("hide"))
            w.action("hideUnlikelyValues")->trigger();
        else if (change == QLatin1String("marks"))
            w.action("markChangedBytes")->trigger();
        else if (change == QLatin1String("F7"))
            w.action("disableXEditing")->trigger();
        else if (change == QLatin1String("palette"))
            f.session.palette().setColors(otherTable());
        else if (change == QLatin1String("same palette"))
            f.session.palette().setColors(f.colors);

        QCOMPARE(painted.takeCount(pageArea()), paints);
        QCOMPARE(built.count(), paints);
        // The option commands ask for the scroll bar's page; every other change keeps the view.
        const bool scrollPage = change == QLatin1String("hide") || change == QLatin1String("marks");
        QCOMPARE(f.grid().viewStart(), scrollPage ? 480 : 500);
        QCOMPARE(pageShown(w), pageExpected(w, f.document, f.colors, f.grid().viewStart()));
        // Drawn in the colours of now: no cell keeps an image of the old ones.
        QVERIFY2(!framedCells(w).contains(QLatin1String("damaged")), qPrintable(framedCells(w)));
        const auto selected = std::uint8_t(f.buffer()[f.selection.offset()]);
        QCOMPARE(backColorOf(*w.valueSwatch()), f.colors[selected]);
    }

    // A new palette reaches every view that shows colours: the picker's
    // swatches, the status row and the tile preview, without a command.
    void paletteReachesEveryView()
    {
        Fixture f;
        f.showWindow();
        f.openBytes(ramp(0x2000));
        f.w().action("tilePreview")->trigger();
        TilePreviewWindow& preview = *f.w().toolWindow<TilePreviewWindow>(QStringLiteral("tilePreview"));
        f.w().editCommands().setModalRunner([](QDialog& d) { static_cast<ColorPickerDialog&>(d).reject(); });
        f.doubleClick(3);
        ColorPickerDialog& picker = *f.w().editCommands().colorPicker();
        const QImage before = preview.image();

        f.session.palette().setColors(otherTable());

        for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
            QCOMPARE(backColorOf(*picker.swatch(n)), otherTable()[std::size_t(n)]);
        QCOMPARE(backColorOf(*f.w().valueSwatch()), otherTable()[3]);
        QVERIFY(preview.image() != before);
        const TileColors colors = tilePalette(f.document.bytes().span(), preview.paletteOffset(), f.colors).colors();
        QImage expected(TileAreaSide, TileAreaSide, QImage::Format_RGB32);
        drawTileArea(decodeTilePage(f.document.bytes().span(), preview.tileStart()), colors, expected);
        QCOMPARE(preview.image(), expected);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
