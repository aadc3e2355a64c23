#include "colorpickerdialog.h"
#include "findallwindow.h"
#include "ipsbytes.h"
#include "rominfowindow.h"
#include "testsupport.h"
#include "tilepreview.h"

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
        return document.applyPatch({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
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
    (void)document.applyPatch({reinterpret_cast<const std::uint8_t*>(grow.constData()), std::size_t(grow.size())});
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
        f.w().tilePreviewAction()->trigger();
        f.w().romInformationAction()->trigger();
        f.w().findAllAction()->trigger();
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

    // A new palette reaches every view that shows colours: the picker's
    // swatches, the status row and the tile preview, without a command.
    void paletteReachesEveryView()
    {
        Fixture f;
        f.showWindow();
        f.openBytes(ramp(0x2000));
        f.w().tilePreviewAction()->trigger();
        TilePreviewWindow& preview = *f.w().tilePreview();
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
