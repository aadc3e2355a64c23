// Edit > Copy Game Genie Codes in the window, and the mapper-aware addresses
// on an MMC3 image from end to end: ROM Information, go-to and the code an edit copies.
#include "gamegenie.h"
#include "rominfowindow.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace testsupport;

namespace {

// An iNES file of PRG and CHR units and a mapper, its ROM bytes all 0x0F.
QByteArray inesFile(int prgUnits, int chrUnits, int mapper)
{
    QByteArray rom = QByteArray("NES\x1A", 4) + char(prgUnits) + char(chrUnits) + char((mapper & 0x0F) << 4) +
                     char(mapper & 0xF0) + QByteArray(8, '\0');
    return rom + QByteArray(prgUnits * 16384 + chrUnits * 8192, '\x0F');
}

struct Fixture : WindowFixture {
    Fixture() : WindowFixture(paletteFileBytes([](int k) { return 0x010203u * std::uint32_t(k + 1); })) {}

    void copyCodes()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        window->action("copyGameGenieCodes")->trigger();
    }
};

}  // namespace

class TestGameGenieCommands : public QObject {
    Q_OBJECT

private slots:
    // The command waits for a document as the others in the Edit menu do.
    void enabledWithTheDocument()
    {
        Fixture f;
        QAction* copy = f.w().action("copyGameGenieCodes");
        QVERIFY(!copy->isEnabled());
        QVERIFY(f.w().editMenu()->actions().contains(copy));
        f.openBytes(inesFile(2, 1, 0));
        QVERIFY(copy->isEnabled());
        QCOMPARE(copy->isEnabled(), f.w().action("copyOffset")->isEnabled());
    }

    // Edits of synthetic images against what the clipboard then holds, or the box that says why not.
    void copies_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QStringList>("edits");  // "O=V"
        QTest::addColumn<QString>("copied");     // "before": left alone
        QTest::addColumn<QString>("message");    // empty: none
        QTest::newRow("NROM-128: both mirrors") << inesFile(1, 1, 0) << QStringList{"BC3=2A"}
                                                << "ZXLAUU\t$8BB3\t0x00000BC3\nZXLGUU\t$CBB3\t0x00000BC3\n" << "";
        QTest::newRow("UxROM") << inesFile(8, 0, 2) << QStringList{"C133=21", "1C133=21"}
                               << "PZXALOYA\t$8123 (bank 03)\t0x0000C133\nPZZGLP\t$C123 (bank 07, fixed)\t0x0001C133\n"
                               << "";
        QTest::newRow("MMC3") << inesFile(8, 16, 4) << QStringList{"1E8CD=30", "A0CD=16"}
                              << "TOUEIEYA\t$80BD (bank 05)\t0x0000A0CD\nAULVSA\t$E8BD (bank 0F, fixed)\t0x0001E8CD\n"
                              << "";
        QTest::newRow("no changed byte in PRG ROM")
            << inesFile(2, 1, 0) << QStringList{"8010=01"} << "before" << "No changed bytes in PRG ROM.";
        QTest::newRow("no header") << QByteArray(4096, '\x0F') << QStringList{"BC3=2A"} << "before"
                                   << "Game Genie codes need an iNES header.";
    }
    void copies()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QStringList, edits);
        QFETCH(QString, copied);
        QFETCH(QString, message);
        Fixture f;
        f.openBytes(rom);
        for (const QString& edit : edits)
            QVERIFY(f.document.setByte(int(edit.section(QLatin1Char('='), 0, 0).toUInt(nullptr, 16)),
                                       std::uint8_t(edit.section(QLatin1Char('='), 1).toUInt(nullptr, 16))));
        const QStringList before = f.snap();
        f.copyCodes();
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QList<FakePrompts::Message> expected;
        if (!message.isEmpty())
            expected << FakePrompts::Message{message, QStringLiteral("Copy Game Genie Codes"),
                                             UserPrompts::Icon::Information};
        QCOMPARE(f.prompts.messages, expected);
        QCOMPARE(f.snap(), before);
    }

    // Mapper 4 with 16 banks of 8 KiB and 128 KiB of CHR: the byte a game reads
    // at $E8BD shown, gone to and its edit copied as a code that reads back.
    void mmc3FromEndToEnd()
    {
        Fixture f;
        f.openBytes(inesFile(8, 16, 4));
        f.gotoOffset(QStringLiteral("$E8BD"));
        QVERIFY(f.prompts.messages.isEmpty());
        QCOMPARE(f.selection.offset(), 0x1E8CD);
        QCOMPARE(f.topLine(), QStringLiteral("0001E8CD"));

        f.w().action("romInformation")->trigger();
        RomInfoWindow* info = f.w().toolWindow<RomInfoWindow>(QStringLiteral("romInformation"));
        QVERIFY(info != nullptr);
        const QStringList lines = info->lines();
        QVERIFY(lines.contains(QStringLiteral("Mapper: 4 (MMC3)")));
        QCOMPARE(lines.at(lines.indexOf(QStringLiteral("Mapper: 4 (MMC3)")) + 1),
                 QStringLiteral("PRG banks: 16 of 8 KiB; fixed: 0E at $C000, 0F at $E000"));
        QVERIFY(lines.contains(QStringLiteral("CHR banks: 128 of 1 KiB")));
        QCOMPARE(lines.last(), QStringLiteral("Selection: 0x0001E8CD in PRG ROM, CPU $E8BD (bank 0F, fixed)"));

        QVERIFY(f.document.setByte(f.selection.offset(), 0x16));
        f.copyCodes();
        const QStringList fields = QGuiApplication::clipboard()->text().split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0].size(), 6);
        QCOMPARE(decodeGameGenie(fields[0]), (std::optional<GameGenieCode>(GameGenieCode{0xE8BD, 0x16, std::nullopt})));
        QCOMPARE(fields[1], QStringLiteral("$E8BD (bank 0F, fixed)"));
        QCOMPARE(fields[2], QStringLiteral("0x0001E8CD\n"));

        // The code leads back to the byte from anywhere.
        f.click(3);
        f.gotoOffset(fields[0]);
        QCOMPARE(f.selection.offset(), 0x1E8CD);
        QVERIFY(f.prompts.messages.isEmpty());
    }
};

QTEST_MAIN(TestGameGenieCommands)
#include "tst_gamegeniecommands.moc"
