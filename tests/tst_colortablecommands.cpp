// Options > Color Table... and Default Colors in the window: the file read by
// its content, the refusals, and every view shown following the new table at
// once, painted again in its colours.
#include "colorpickerdialog.h"
#include "colortablebytes.h"
#include "gamewindow.h"
#include "nesengine.h"
#include "nesroms.h"
#include "testsupport.h"
#include "tilepreviewwindow.h"
#include "tiles.h"

#include <memory>

using namespace testsupport;
using namespace colortablebytes;

namespace {

using Message = FakePrompts::Message;

// Colour k of nes.pal at start: none of them a colour of colorOf.
std::uint32_t startColour(int k)
{
    return 0x0A1420u + 0x010101u * static_cast<std::uint32_t>(k);
}

ColorTable startTable()
{
    ColorTable table{};
    for (int k = 0; k < 64; ++k)
        table[std::size_t(k)] = startColour(k);
    return table;
}

// A table the session held before the command, neither the start one nor colorOf's.
ColorTable earlierTable()
{
    ColorTable table{};
    for (int k = 0; k < 64; ++k)
        table[std::size_t(k)] = 0x40C000u - 0x000301u * static_cast<std::uint32_t>(k);
    return table;
}

const QString ColorTableDialog = QStringLiteral("Color Table|Color tables (*.pal *.act *.gpl);;All files (*)|");
const QString Unknown = QStringLiteral("The color table could not be read: it is not a color table this program knows.");

// The views that show colours, each as the widgets that paint them and what they show.
struct View {
    std::vector<QWidget*> widgets;
    QRect area;  // of a single widget: the part that shows the colours; null: all of it
    std::function<void(const ColorTable&)> check;  // fails unless the view shows the table's colours
};

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes(startColour)) {}

    void showWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Options > Color Table... with a file of bytes named name chosen.
    void chooseTable(const QByteArray& bytes, const QString& name = QStringLiteral("table.pal"))
    {
        prompts.files.append(writeFile(name, bytes));
        window->action("colorTable")->trigger();
    }

    void defaultColors() { window->action("defaultColors")->trigger(); }

    // The first cell of the page shown that shows a colour, clicked: the status row shows its colour.
    int clickColourCell()
    {
        for (int k = 0; k < PageGrid::CellCount; ++k)
            if (shownCell(*window->grid(), k).color) {
                click(k);
                return k;
            }
        [] { QFAIL("no cell of the page shows a colour"); }();
        return 0;
    }

    // The grid's page, every cell as the page in the table's colours draws it.
    View grid()
    {
        return {{window->grid()}, pageArea(), [this](const ColorTable& table) {
                    QCOMPARE(pageShown(*window), pageExpected(*window, document, table, window->grid()->viewStart()));
                    // No cell keeps an image of the old colours.
                    QVERIFY2(!framedCells(*window).contains(QLatin1String("damaged")), qPrintable(framedCells(*window)));
                }};
    }

    View statusSwatch()
    {
        return {{window->valueSwatch()}, {}, [this](const ColorTable& table) {
                    const auto selected = std::uint8_t(buffer()[selection.offset()]);
                    QCOMPARE(backColorOf(*window->valueSwatch()), table[selected]);
                }};
    }

    // The picker, shown for the cell k double-clicked.
    ColorPickerDialog& showPicker(int k)
    {
        window->editCommands().setModalRunner([](QDialog& d) { d.show(); });
        doubleClick(k);
        ColorPickerDialog& picker = *window->editCommands().colorPicker();
        [&picker] { QVERIFY(QTest::qWaitForWindowExposed(&picker)); }();
        return picker;
    }

    View pickerSwatches(int k)
    {
        ColorPickerDialog& picker = showPicker(k);
        View view;
        for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
            view.widgets.push_back(picker.swatch(n));
        view.check = [&picker](const ColorTable& table) {
            for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
                QCOMPARE(backColorOf(*picker.swatch(n)), table[std::size_t(n)]);
            // The marker over its swatch is drawn as a frame; no swatch is drawn in other colours.
            std::vector<QWidget*> swatches;
            for (int n = 0; n < ColorPickerDialog::SwatchCount; ++n)
                swatches.push_back(picker.swatch(n));
            const QString framed = framedTiles(picker, swatches);
            QVERIFY2(!framed.contains(QLatin1String("damaged")), qPrintable(framed));
        };
        return view;
    }

    // The picker's preview of the value of cell k.
    View pickerPreview(int k)
    {
        ColorPickerDialog& picker = showPicker(k);
        const auto value = std::uint8_t(buffer()[selection.offset()]);
        return {{picker.preview()}, {}, [&picker, value](const ColorTable& table) {
                    QCOMPARE(backColorOf(*picker.preview()), table[value]);
                    QCOMPARE(picker.previewValue()->text(), byteCaption(value));
                }};
    }

    TilePreviewWindow& showTilePreview()
    {
        window->action("tilePreview")->trigger();
        TilePreviewWindow& preview = *window->toolWindow<TilePreviewWindow>(QStringLiteral("tilePreview"));
        [&preview] { QVERIFY(QTest::qWaitForWindowExposed(&preview)); }();
        return preview;
    }

    // The tiles as the preview's palette in the table's colours draws them.
    View tilePreviewTiles()
    {
        TilePreviewWindow& preview = showTilePreview();
        return {{preview.tileArea()}, {}, [this, &preview](const ColorTable& table) {
                    const std::span<const std::uint8_t> bytes = document.bytes().span();
                    const TileColors colors = tilePalette(bytes, preview.paletteOffset(), table).colors();
                    QImage expected(TileAreaSide, TileAreaSide, QImage::Format_RGB32);
                    drawTileArea(decodeTilePage(bytes, preview.tileStart()), colors, expected);
                    QCOMPARE(preview.image(), expected);
                    QCOMPARE(preview.tileArea()->grab().toImage().convertToFormat(QImage::Format_RGB32),
                             expected.scaled(preview.tileArea()->size()));
                }};
    }

    View tilePreviewSwatches()
    {
        TilePreviewWindow& preview = showTilePreview();
        View view;
        for (int v = 0; v < 4; ++v)
            view.widgets.push_back(preview.swatch(v));
        view.check = [this, &preview](const ColorTable& table) {
            for (int v = 0; v < 4; ++v) {
                const auto value = std::uint8_t(buffer()[preview.paletteOffset() + v]);
                QCOMPARE(backColorOf(*preview.swatch(v)), table[value]);
            }
        };
        return view;
    }

    // The Game window running the ROM open, paused on a frame.
    View gameScreen()
    {
        window->action("game")->trigger();
        GameWindow& game = *window->toolWindow<GameWindow>(QStringLiteral("game"));
        NesEngine& engine = *window->nesEngine();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(&game));
            QTRY_VERIFY(engine.frame() && engine.frame()->number >= 10);
            game.pauseButton()->click();
            QVERIFY(!engine.running());
        }();
        QTest::qWait(50);  // a frame sent before the pause is painted now, not after the change
        return {{game.screen()}, {}, [&game, &engine](const ColorTable& table) {
                    const std::shared_ptr<const NesFrame> frame = engine.frame();
                    const QImage& image = game.screenImage();
                    for (int y = 0; y < 240; ++y)
                        for (int x = 0; x < 256; ++x) {
                            const std::uint32_t c = table[frame->colors[std::size_t(y * 256 + x)]];
                            if (image.pixel(x, y) != qRgb(redOf(c), greenOf(c), blueOf(c)))
                                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is in other colours").arg(x).arg(y)));
                        }
                }};
    }
};

// Paint events of each widget of a view, taken together.
class ViewPaints {
public:
    explicit ViewPaints(const View& view) : area_(view.area)
    {
        for (QWidget* w : view.widgets)
            recorders_.push_back(std::make_unique<PaintRecorder>(*w));
    }
    // How many times each widget was painted since the last take, as "n n n ...".
    QString take()
    {
        QStringList counts;
        for (const auto& r : recorders_)
            counts << QString::number(r->takeCount(area_));
        return counts.join(QLatin1Char(' '));
    }
    // Checks that the view shows table; the paints of the checks' grab() are not counted.
    void check(const View& view, const ColorTable& table)
    {
        view.check(table);
        take();
    }

private:
    QRect area_;
    std::vector<std::unique_ptr<PaintRecorder>> recorders_;
};

QString times(std::size_t widgets, int paints)
{
    QStringList counts;
    for (std::size_t i = 0; i < widgets; ++i)
        counts << QString::number(paints);
    return counts.join(QLatin1Char(' '));
}

}  // namespace

class TestColorTableCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        hello_ = nesroms::buildHello(dir_);
    }

    // Both commands are there, below the options, before any file is open.
    void commandsBeforeAnyFile()
    {
        Fixture f;
        const QList<QAction*> options = f.w().menu(CommandMenu::Options)->actions();
        QCOMPARE(options.size(), 6);
        QVERIFY(options[3]->isSeparator());
        QCOMPARE(options.mid(4), (QList<QAction*>{f.w().action("colorTable"), f.w().action("defaultColors")}));
        QVERIFY(f.w().menu(CommandMenu::Options)->menuAction()->isEnabled());
        for (const char* id : {"colorTable", "defaultColors"}) {
            QVERIFY(f.w().action(id)->isEnabled());
            QVERIFY(!f.w().action(id)->isCheckable());
            QVERIFY(f.w().action(id)->shortcuts().isEmpty());
        }
        QCOMPARE(f.colors, startTable());
        f.chooseTable(rgb(64));
        QCOMPARE(f.colors, expectedTable());
        f.defaultColors();
        QCOMPARE(f.colors, startTable());
        QVERIFY(f.prompts.messages.isEmpty());
        // Nothing is stored: nes.pal stays as it was, for the next start.
        QCOMPARE(readFile(f.pathOf(QStringLiteral("nes.pal"))), paletteFileBytes(startColour));
    }

    // Any format, told by its content whatever the file's name; a refusal is
    // one error box and keeps the colours there were. Default Colors always
    // goes back to nes.pal's.
    void tableThroughTheCommand_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");     // "<folder>", "<missing>", "<cancel>", else the file's name
        QTest::addColumn<QString>("message");  // the error box's text; empty: the table is colorOf's
        const QString pal = QStringLiteral("table.pal");
        QTest::newRow(".pal of 192 bytes") << rgb(64) << pal << QString();
        QTest::newRow(".pal of 1,536 bytes: its plain colours") << rgb(512) << pal << QString();
        QTest::newRow(".pal one byte short") << rgb(64).left(191) << pal << Unknown;
        QTest::newRow(".pal with trailing bytes") << rgb(64) + QByteArray(8, '\0') << pal << Unknown;
        QTest::newRow(".pal of 1,536 bytes with a trailing byte") << rgb(512) + '\n' << pal << Unknown;
        QTest::newRow("ACT of 768 bytes") << rgb(256) << QStringLiteral("table.act") << QString();
        QTest::newRow("ACT of 772 bytes") << act772(256) << QStringLiteral("table.act") << QString();
        QTest::newRow("ACT of 772 bytes with 16 colors")
            << act772(16) << QStringLiteral("table.act")
            << QStringLiteral("The color table could not be read: it has 16 colors; 64 are needed.");
        QTest::newRow("GPL with comments and blank lines")
            << "GIMP Palette\n# by hand\n\nName: x\nColumns: 8\n" + colorLines(20, true) + "# more\n\n" +
                   colorLines(64, true).mid(colorLines(20, true).size())
            << QStringLiteral("table.gpl") << QString();
        QTest::newRow("GPL of 256: the first 64")
            << "GIMP Palette\n" + colorLines(64, true) + colorLines(192, true) << QStringLiteral("table.gpl")
            << QString();
        QTest::newRow("GPL of 63") << gpl(63) << QStringLiteral("table.gpl")
                                   << QStringLiteral("The color table could not be read: it has 63 colors; 64 are needed.");
        QTest::newRow("GPL with a bad line") << gpl(64) + "12 34\n" << QStringLiteral("table.gpl") << Unknown;
        QTest::newRow("JASC-PAL of 64") << jasc(64, 64) << pal << QString();
        QTest::newRow("JASC-PAL of 256: the first 64")
            << "JASC-PAL\n0100\n256\n" + colorLines(64, false) + colorLines(192, false) << pal << QString();
        QTest::newRow("JASC-PAL of 16") << jasc(16, 16) << pal
                                        << QStringLiteral("The color table could not be read: it has 16 colors; 64 are needed.");
        QTest::newRow("a GPL named .act") << gpl(64) << QStringLiteral("table.act") << QString();
        QTest::newRow("a .pal named .gpl") << rgb(64) << QStringLiteral("table.gpl") << QString();
        QTest::newRow("an ACT with no extension") << rgb(256) << QStringLiteral("table") << QString();
        QTest::newRow("text of no known kind") << QByteArray("R G B\n1 2 3\n") << QStringLiteral("table.gpl") << Unknown;
        QTest::newRow("an empty file") << QByteArray() << pal << Unknown;
        QTest::newRow("a folder") << QByteArray() << "<folder>"
                                  << QStringLiteral("The color table could not be read: Is a directory");
        QTest::newRow("a missing file") << QByteArray() << "<missing>"
                                        << QStringLiteral("The color table could not be read: No such file or directory");
        QTest::newRow("cancelled") << QByteArray() << "<cancel>" << QString();
    }
    void tableThroughTheCommand()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        f.session.palette().setColors(earlierTable());
        if (name == QLatin1String("<folder>"))
            f.prompts.files.append(f.dir.path());
        else if (name == QLatin1String("<missing>"))
            f.prompts.files.append(f.pathOf(QStringLiteral("missing.pal")));
        else if (name == QLatin1String("<cancel>"))
            f.prompts.files.append(std::nullopt);
        else
            f.prompts.files.append(f.writeFile(name, file));
        f.w().action("colorTable")->trigger();

        QCOMPARE(f.prompts.fileDialogs, QStringList{ColorTableDialog});
        const bool read = message.isEmpty() && name != QLatin1String("<cancel>");
        QCOMPARE(f.colors, read ? expectedTable() : earlierTable());
        if (message.isEmpty())
            QCOMPARE(f.prompts.messages, QList<Message>{});
        else
            QCOMPARE(f.prompts.messages, (QList<Message>{{message, QStringLiteral("Error"), UserPrompts::Icon::Error}}));

        f.defaultColors();
        QCOMPARE(f.colors, startTable());
        QCOMPARE(f.prompts.fileDialogs.size(), 1);  // Default Colors asks nothing
        QCOMPARE(f.prompts.messages.size(), message.isEmpty() ? 0 : 1);
    }

    // With no nes.pal at start the colours start black, and Default Colors goes back to black.
    void defaultColorsWithoutNesPal()
    {
        WindowFixture f(std::nullopt);
        QCOMPARE(f.colors, ColorTable{});
        f.prompts.files.append(f.writeFile(QStringLiteral("t.gpl"), gpl(64)));
        f.w().action("colorTable")->trigger();
        QCOMPARE(f.colors, expectedTable());
        f.w().action("defaultColors")->trigger();
        QCOMPARE(f.colors, ColorTable{});
    }

    // Each view shown is painted once when the table changes, in the new
    // colours, with no image of the old ones kept; once more when Default
    // Colors brings the start colours back; not at all for a table it shows.
    void everyViewRepaints_data()
    {
        QTest::addColumn<QString>("view");
        for (const char* view : {"grid", "status swatch", "picker swatches", "picker preview", "tile preview tiles",
                                 "tile preview swatches", "Game window"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void everyViewRepaints()
    {
        QFETCH(QString, view);
        const bool game = view == QLatin1String("Game window");
        if (game) {
            REQUIRE_NES_CORE();
            if (hello_.isEmpty())
                QSKIP("cc65 could not build its hello sample");
        }
        Fixture f;
        f.showWindow();
        f.openBytes(game ? hello_ : ramp(0x2000));
        if (game)
            f.gotoOffset(QString::number(nesroms::HelloPalette, 16));
        const int cell = f.clickColourCell();
        const View shown = makeView(f, view, cell);
        if (QTest::currentTestFailed())
            return;
        shown.check(startTable());
        ViewPaints paints(shown);
        paints.take();

        f.chooseTable(rgb(512));
        QCOMPARE(f.colors, expectedTable());
        QCOMPARE(paints.take(), times(shown.widgets.size(), 1));
        paints.check(shown, expectedTable());

        f.chooseTable(gpl(64), QStringLiteral("same.gpl"));  // the same colours again
        QCOMPARE(paints.take(), times(shown.widgets.size(), 0));

        f.defaultColors();
        QCOMPARE(paints.take(), times(shown.widgets.size(), 1));
        paints.check(shown, startTable());
        f.defaultColors();
        QCOMPARE(paints.take(), times(shown.widgets.size(), 0));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // A 1,536-byte .pal loaded while the grid, the status row, the picker, the
    // Tile Preview and the Game window are all open recolours each of them,
    // with no restart.
    void a1536BytePalRecoloursEveryOpenView()
    {
        REQUIRE_NES_CORE();
        if (hello_.isEmpty())
            QSKIP("cc65 could not build its hello sample");
        Fixture f;
        f.showWindow();
        f.openBytes(hello_);
        f.gotoOffset(QString::number(nesroms::HelloPalette, 16));
        const int cell = f.clickColourCell();
        // The picker last: it is modal.
        std::vector<View> views = {f.grid(), f.statusSwatch(), f.tilePreviewTiles(), f.tilePreviewSwatches(),
                                   f.gameScreen(), f.pickerSwatches(cell)};
        views.push_back(f.pickerPreview(cell));
        QVERIFY(!QTest::currentTestFailed());
        std::vector<std::unique_ptr<ViewPaints>> paints;
        for (const View& v : views)
            v.check(startTable());
        for (const View& v : views) {
            paints.push_back(std::make_unique<ViewPaints>(v));
            paints.back()->take();
        }

        f.chooseTable(rgb(512), QStringLiteral("emphasis.pal"));
        QCOMPARE(f.colors, expectedTable());
        QVERIFY(f.prompts.messages.isEmpty());
        // Counted first: a check's grab() paints what it draws again.
        for (std::size_t i = 0; i < views.size(); ++i)
            QCOMPARE(paints[i]->take(), times(views[i].widgets.size(), 1));
        for (const View& v : views)
            v.check(expectedTable());
    }

private:
    static View makeView(Fixture& f, const QString& name, int cell)
    {
        if (name == QLatin1String("grid"))
            return f.grid();
        if (name == QLatin1String("status swatch"))
            return f.statusSwatch();
        if (name == QLatin1String("picker swatches"))
            return f.pickerSwatches(cell);
        if (name == QLatin1String("picker preview"))
            return f.pickerPreview(cell);
        if (name == QLatin1String("tile preview tiles"))
            return f.tilePreviewTiles();
        if (name == QLatin1String("tile preview swatches"))
            return f.tilePreviewSwatches();
        return f.gameScreen();
    }

    QTemporaryDir dir_;
    QByteArray hello_;
};

QTEST_MAIN(TestColorTableCommands)
#include "tst_colortablecommands.moc"
