/*
 * Checks Game Genie codes at two levels: single codes converted to and from address, value and
 * optional compare, and the list of code lines made from the edits in a ROM. The single-code tests
 * use fixed examples and then a sweep over all addresses and values. The list test writes a
 * synthetic iNES file, opens it, applies a row's steps in order and compares the resulting lines,
 * or the refusal, with the row's text.
 */
#include "changeset.h"
#include "gamegenie.h"
#include "ipsbytes.h"
#include "patchfile.h"
#include "romdocument.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>

using testsupport::writeFile;

namespace {

// An iNES file of PRG and CHR units and a mapper, its ROM bytes all 0x0F.
QByteArray inesFile(int prgUnits, int chrUnits, int mapper)
{
    // The header is 16 bytes: 4 of magic, the two unit counts, two mapper bytes and 8 zeros. Each
    // mapper byte holds one nibble in its upper half, so mapper 4 gives 0x40 and then 0x00. PRG
    // therefore starts at file offset 0x10.
    QByteArray rom = QByteArray("NES\x1A", 4) + char(prgUnits) + char(chrUnits) + char((mapper & 0x0F) << 4) +
                     char(mapper & 0xF0) + QByteArray(8, '\0');
    return rom + QByteArray(prgUnits * 16384 + chrUnits * 8192, '\x0F');
}

PatchResult apply(RomDocument& document, const QByteArray& patch)
{
    return applyPatch(
        document, std::span(reinterpret_cast<const std::uint8_t*>(patch.constData()), static_cast<std::size_t>(patch.size())));
}

// Spells a code the way the decode rows do, so a mismatch is readable: 0xD899, 0xD2 and 0x0A
// become "$D899=D2 COMPARE 0A".
QString codeText(const GameGenieCode& code)
{
    QString text =
        QStringLiteral("$%1=%2").arg(code.address, 4, 16, QLatin1Char('0')).arg(code.value, 2, 16, QLatin1Char('0'));
    // Tests whether a compare value is present, not whether it is nonzero, so a compare of 00 is
    // still printed.
    if (code.compare)
        text += QStringLiteral(" compare %1").arg(*code.compare, 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

}  // namespace

class TestGameGenie : public QObject {
    Q_OBJECT

private slots:
    // Codes as published beside what they do, and texts that are no code.
    void decode_data()
    {
        QTest::addColumn<QString>("letters");
        QTest::addColumn<QString>("code");  // empty: no code
        QTest::newRow("published 6-letter check") << "SXIOPO" << "$91D9=AD";
        QTest::newRow("published 8-letter check") << "XSOSOEZA" << "$D899=D2 COMPARE 0A";
        QTest::newRow("lower case") << "sxiopo" << "$91D9=AD";
        QTest::newRow("mixed case") << "xSoSoEzA" << "$D899=D2 COMPARE 0A";
        // The third letter's bit 3 tells the forms apart for a game's reader; here the length does.
        QTest::newRow("6 letters with the third letter's bit 3 set") << "SXSOPO" << "$91D9=AD";
        QTest::newRow("hex letters only") << "AEAEAE" << "$8088=08";
        QTest::newRow("five letters") << "SXIOP" << "";
        QTest::newRow("seven letters") << "SXIOPOA" << "";
        QTest::newRow("nine letters") << "XSOSOEZAA" << "";
        QTest::newRow("a letter no code has") << "SXIOPB" << "";
        QTest::newRow("a digit") << "SXIOP0" << "";
        QTest::newRow("a blank") << "SXIOP " << "";
        QTest::newRow("empty") << "" << "";
        // Only the Latin letters count, in either case: these two upper-case to S and I.
        QTest::newRow("a long s") << QStringLiteral("\u017FXIOPO") << "";
        QTest::newRow("a dotless i") << QStringLiteral("SX\u0131OPO") << "";
    }
    void decode()
    {
        QFETCH(QString, letters);
        QFETCH(QString, code);
        const std::optional<GameGenieCode> decoded = decodeGameGenie(letters);
        // A failed decode becomes a null QString, which Qt treats as equal to the empty text in
        // the rows for invalid letters.
        QCOMPARE(decoded ? codeText(*decoded) : QString(), code);
    }

    void publishedChecksEncode()
    {
        // Decoding accepts both SXIOPO and SXSOPO for this code, so encoding has to settle on one:
        // the third letter's bit 3 is clear in the 6-letter form and set in the 8-letter one.
        QCOMPARE(encodeGameGenie(GameGenieCode{0x91D9, 0xAD, std::nullopt}), QStringLiteral("SXIOPO"));
        QCOMPARE(encodeGameGenie(GameGenieCode{0xD899, 0xD2, 0x0A}), QStringLiteral("XSOSOEZA"));
    }

    // Every address and value there and back in both forms, with every compare value somewhere.
    void roundTrips()
    {
        // The counters are wider than the values they hold; a 16-bit address or 8-bit value would
        // wrap to 0 and the loop would never end.
        for (std::uint32_t address = 0x8000; address <= 0xFFFF; ++address)
            for (std::uint32_t value = 0; value <= 0xFF; ++value) {
                GameGenieCode code{std::uint16_t(address), std::uint8_t(value), std::nullopt};
                const QString six = encodeGameGenie(code);
                // Comparing the optional with a plain code also catches a failed decode, because
                // an empty optional equals no code.
                if (six.size() != 6 || decodeGameGenie(six) != code)
                    QFAIL(qPrintable(codeText(code) + QStringLiteral(" gives ") + six));
                // The cast keeps the low 8 bits. As 7 is odd, the 256 values give 256 different
                // compares at each address, so the inner loop meets them all.
                code.compare = std::uint8_t(value * 7 + address);
                const QString eight = encodeGameGenie(code);
                if (eight.size() != 8 || decodeGameGenie(eight) != code)
                    QFAIL(qPrintable(codeText(code) + QStringLiteral(" gives ") + eight));
            }
    }

    // Edits of synthetic images against the lines they copy: "code<TAB>CPU address<TAB>offset".
    void codeLines_data()
    {
        QTest::addColumn<QByteArray>("rom");
        QTest::addColumn<QStringList>("steps");  // "O=V" edits, "grow N" a patch that adds N bytes of 0x2A
        QTest::addColumn<QString>("lines");      // joined with " | ", a tab shown as " "; or the refusal
        const QStringList none;
        // File offset 0xBC3 less the 0x10 header is PRG offset 0xBB3. A single 16 KiB unit appears
        // at both $8000 and $C000, hence two codes, which differ only in the fourth letter.
        QTest::newRow("NROM-128: both mirrors, $8xxx first")
            << inesFile(1, 1, 0) << QStringList{"BC3=2A"} << "ZXLAUU $8BB3 0x00000BC3 | ZXLGUU $CBB3 0x00000BC3";
        QTest::newRow("NROM-256: one line") << inesFile(2, 1, 0) << QStringList{"4BC3=2A"} << "ZXLGUU $CBB3 0x00004BC3";
        // The edits are listed highest offset first, so the expected order shows the output is
        // sorted. PRG offset 0xC123 is 0x123 into 16 KiB bank 3. That window can hold other banks,
        // so its code carries the old byte 0F as compare; the fixed window needs none.
        QTest::newRow("UxROM: 8 letters in the switchable window, 6 in the fixed one, in offset order")
            << inesFile(8, 0, 2) << QStringList{"1C133=21", "C133=21"}
            << "PZXALOYA $8123 (bank 03) 0x0000C133 | PZZGLP $C123 (bank 07, fixed) 0x0001C133";
        // Banks are 8 KiB here: PRG offset 0x1E8BD is 0x8BD into bank 0F, and 0xA0BD is 0xBD into
        // bank 05.
        QTest::newRow("MMC3: a fixed bank and a switchable one")
            << inesFile(8, 16, 4) << QStringList{"1E8CD=30", "A0CD=16"}
            << "TOUEIEYA $80BD (bank 05) 0x0000A0CD | AULVSA $E8BD (bank 0F, fixed) 0x0001E8CD";
        // 0F is the fill byte, so the second edit restores the original content; what counts is
        // the difference from the baseline, not the number of edits.
        QTest::newRow("an edit set back is no change") << inesFile(2, 1, 0) << QStringList{"BC3=2A", "BC3=0F"}
                                                      << "No changed PRG";
        // With two PRG units, CHR starts at 0x10 + 0x8000 = 0x8010, so that edit hits its first
        // byte.
        QTest::newRow("header and CHR edits are left out")
            << inesFile(2, 1, 0) << QStringList{"9=01", "8010=01", "BC3=2A"} << "ZXLAUU $8BB3 0x00000BC3";
        QTest::newRow("CHR edits alone") << inesFile(2, 1, 0) << QStringList{"8010=01"} << "No changed PRG";
        QTest::newRow("nothing changed") << inesFile(2, 1, 0) << none << "No changed PRG";
        // 32 KiB of PRG in the header, then a patch that grows the file to hold
        // them: the PRG's second half has nothing to compare.
        QTest::newRow("bytes past the baseline's end")
            << inesFile(1, 0, 0) << QStringList{"4=02", "grow 16384", "BC3=2A"}
            << "ZXLAUU $8BB3 0x00000BC3";
        // The edit does change a byte, so the refusal can only come from the missing header.
        QTest::newRow("no header") << QByteArray(4096, '\x0F') << QStringList{"BC3=2A"} << "No header";
    }
    void codeLines()
    {
        QFETCH(QByteArray, rom);
        QFETCH(QStringList, steps);
        QFETCH(QString, lines);
        // Declared before the document, so the directory is removed only after the document is
        // destroyed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rom.nes"));
        QVERIFY(writeFile(path, rom));
        RomDocument document;
        QVERIFY(document.open(path).ok());
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("grow "))) {
                const auto n = std::size_t(step.mid(5).toInt());
                // The run starts at the current size, just past the last byte, so the patch
                // lengthens the file and overwrites nothing.
                QCOMPARE(apply(document, ipsbytes::ipsPatch(ipsbytes::run(std::size_t(document.size()), n, '\x2A')))
                             .status,
                         PatchResult::Status::Applied);
                continue;
            }
            // Both sides of the "=" are hexadecimal: "BC3=2A" puts 0x2A at file offset 0xBC3.
            const int offset = int(step.section(QLatin1Char('='), 0, 0).toUInt(nullptr, 16));
            QVERIFY(document.setByte(offset, std::uint8_t(step.section(QLatin1Char('='), 1).toUInt(nullptr, 16))));
        }
        const GameGenieLines out = gameGenieCodeLines(document.header(), document.bytes().span(), document.changes());
        switch (out.status) {
        case GameGenieLines::Status::NoHeader:
            QCOMPARE(QStringLiteral("No header"), lines);
            break;
        case GameGenieLines::Status::NoChangedPrg:
            QCOMPARE(QStringLiteral("No changed PRG"), lines);
            break;
        case GameGenieLines::Status::Ok:
            // Must hold before the next check, since chopped(1) drops the last character whatever
            // it is.
            QVERIFY(out.text.endsWith(QLatin1Char('\n')));
            QCOMPARE(out.text.chopped(1).replace(QLatin1Char('\t'), QLatin1Char(' ')).split(QLatin1Char('\n')).join(
                         QStringLiteral(" | ")),
                     lines);
            break;
        }
    }
};

QTEST_GUILESS_MAIN(TestGameGenie)
#include "tst_gamegenie.moc"
