/*
 * Checks how an iNES or NES 2.0 header is read and what is derived from it. romImage() builds a
 * file from a few header bytes, parseInesHeader() turns it into an InesHeader, and that header
 * then feeds the ROM Information lines, the CPU address of an offset and the go-to box. Apart from
 * the single-purpose tests, each test is a table of images with the exact text or offset expected.
 * The bytes after the header are 0 unless a test sets them, so a Game Genie compare value of 0
 * matches anywhere and another value matches nowhere.
 */
#include "gamegenie.h"
#include "gototext.h"
#include "ines.h"
#include "rombuffer.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file of size bytes that starts with the bytes of headerText ("4E 45 53 1A 02 01"), the rest 0.
Bytes romImage(const QString& headerText, qint64 size)
{
    Bytes bytes(static_cast<std::size_t>(size));
    const QStringList items = headerText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Stops at the end of the items or of the file, whichever comes first, so a header can be
    // given for a file shorter than itself. An empty text has no items and leaves all bytes 0.
    for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(bytes.size()); ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(items[i].toUInt(nullptr, 16));
    return bytes;
}

// The ROMs the go-to and selection tables use.
struct Rom {
    // The first bytes in hex, as romImage() takes them; bytes left out are 0.
    const char* header;
    // The whole file with its 16 header bytes: two PRG units and one CHR unit make 0x10 + 0x8000 +
    // 0x2000 = 0xA010.
    qint64 size;
};
// cc65's "hello" built for the NES: 32 KiB PRG, 8 KiB CHR, vertical mirroring.
constexpr Rom Nrom256{"4E 45 53 1A 02 01 01 00", 0xA010};
// 16 KiB PRG, half the size of the CPU window $8000-$FFFF, so $C000-$FFFF mirrors $8000-$BFFF.
constexpr Rom Nrom128{"4E 45 53 1A 01 01 00 00", 0x6010};
// 128 KiB of PRG in eight banks, CHR RAM; mapper 2, its last bank fixed at $C000.
constexpr Rom Unrom{"4E 45 53 1A 08 00 21 00", 0x20010};
// Mapper 4: 16 banks of 8 KiB, 0E fixed at $C000 and 0F at $E000; 128 KiB of CHR.
constexpr Rom Mmc3{"4E 45 53 1A 08 10 40 00", 0x40010};
// Mapper 5, not known here: 16 KiB banks at $8000 assumed.
constexpr Rom Assumed{"4E 45 53 1A 08 00 50 00", 0x20010};

// Keeps an absent part apart from one whose place cannot be told, which an empty range could not
// do. The end is exclusive, unlike in the lines of ROM Information.
QString rangeText(const RomRegion& region)
{
    switch (region.extent) {
    case RomRegion::Extent::Absent:
        return QStringLiteral("-");
    case RomRegion::Extent::Unknown:
        return QStringLiteral("?");
    case RomRegion::Extent::Known:
        return QStringLiteral("%1-%2").arg(region.start, 0, 16).arg(region.end, 0, 16).toUpper();
    }
    // The cases above all return; this gives the function a value on the remaining path.
    return {};
}

// "header 0-10, trainer -, PRG 10-8010, CHR 8010-A010, extra -": [start, end) in hex, "-" absent, "?" unknown.
QString regionsText(const InesHeader& h)
{
    return QStringLiteral("header %1, trainer %2, PRG %3, CHR %4, extra %5")
        .arg(rangeText(h.header), rangeText(h.trainer), rangeText(h.prg), rangeText(h.chr), rangeText(h.extra));
}

}  // namespace

class TestInes : public QObject {
    Q_OBJECT

private slots:
    // Each header against where it places the parts of the file and the lines
    // ROM Information shows with the selection at offset 3.
    void headers_data()
    {
        QTest::addColumn<QString>("header");
        // The sizes in the rows are cast to qint64 because QTest requires the type of a value to
        // be exactly that of its column.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("regions");
        QTest::addColumn<QString>("lines");  // joined with " | "
        // Expected for files without a usable header: even the header itself is no region then.
        const QString noRegions = QStringLiteral("header -, trainer -, PRG -, CHR -, extra -");

        // One PRG unit of 0x4000 bytes after the 16 header bytes ends at 0x4010, and one CHR unit
        // of 0x2000 at 0x6010. The lines show the last byte of a part, so the same PRG reads
        // 0x00000010-0x0000400F there.
        QTest::newRow("iNES NROM-128") << "4E 45 53 1A 01 01 00 00" << qint64(0x6010)
                                       << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                       << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                          "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                          "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB | "
                                          "Mirroring: horizontal | Battery: no | Extra bytes: none | "
                                          "Selection: 0x00000003 in the header";
        // Bit 0 of the seventh byte turns the mirroring to vertical.
        QTest::newRow("iNES NROM-256") << "4E 45 53 1A 02 01 01 00" << qint64(0xA010)
                                       << "header 0-10, trainer -, PRG 10-8010, CHR 8010-A010, extra -"
                                       << "Format: iNES | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                          "CHR ROM: 8 KiB at 0x00008010-0x0000A00F | Trainer: none | "
                                          "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB | "
                                          "Mirroring: vertical | Battery: no | Extra bytes: none | "
                                          "Selection: 0x00000003 in the header";
        // What follows CHR counts as extra: 0xA010 - 0x6010 = 0x4000 bytes, a whole number of KiB
        // and shown as 16 KiB.
        QTest::newRow("extra bytes in KiB") << "4E 45 53 1A 01 01 00 00" << qint64(0xA010)
                                            << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra 6010-A010"
                                            << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                               "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                               "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB | "
                                               "Mirroring: horizontal | Battery: no | "
                                               "Extra bytes: 16 KiB at 0x00006010-0x0000A00F | "
                                               "Selection: 0x00000003 in the header";
        // 100 is no multiple of 1024, so the size is given in bytes; the exclusive end 0x6074 is
        // 0x6010 + 0x64.
        QTest::newRow("extra bytes not in KiB") << "4E 45 53 1A 01 01 00 00" << qint64(0x6010 + 100)
                                                << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra 6010-6074"
                                                << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                   "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                   "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB | "
                                                   "Mirroring: horizontal | Battery: no | "
                                                   "Extra bytes: 100 bytes at 0x00006010-0x00006073 | "
                                                   "Selection: 0x00000003 in the header";
        // 0x23 holds the mapper's low nibble 2 above the flags 1 (vertical) and 2 (battery). A CHR
        // count of 0 means the board has CHR RAM, so that region is absent and not unknown.
        QTest::newRow("CHR RAM, battery, mapper 2") << "4E 45 53 1A 08 00 23 00" << qint64(0x20010)
                                                    << "header 0-10, trainer -, PRG 10-20010, CHR -, extra -"
                                                    << "Format: iNES | PRG ROM: 128 KiB at 0x00000010-0x0002000F | "
                                                       "CHR ROM: none (CHR RAM) | Trainer: none | "
                                                       "Mapper: 2 (UxROM) | "
                                                       "PRG banks: 8 of 16 KiB; fixed: 07 at $C000 | CHR banks: none | "
                                                       "Mirroring: vertical | Battery: yes | Extra bytes: none | "
                                                       "Selection: 0x00000003 in the header";
        // Flag 4 puts 512 bytes between header and PRG, moving each later part by 0x200.
        QTest::newRow("trainer") << "4E 45 53 1A 01 01 04 00" << qint64(0x6210)
                                 << "header 0-10, trainer 10-210, PRG 210-4210, CHR 4210-6210, extra -"
                                 << "Format: iNES | PRG ROM: 16 KiB at 0x00000210-0x0000420F | "
                                    "CHR ROM: 8 KiB at 0x00004210-0x0000620F | Trainer: 0x00000010-0x0000020F | "
                                    "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB | "
                                    "Mirroring: horizontal | Battery: no | Extra bytes: none | "
                                    "Selection: 0x00000003 in the header";
        // 0x09 sets the four-screen bit 8 together with the vertical bit 1.
        QTest::newRow("four-screen wins over vertical") << "4E 45 53 1A 01 01 09 00" << qint64(0x6010)
                                                        << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                                        << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                           "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                           "Mapper: 0 (NROM) | PRG banks: none | "
                                                           "CHR banks: 1 of 8 KiB | Mirroring: four-screen | "
                                                           "Battery: no | "
                                                           "Extra bytes: none | Selection: 0x00000003 in the header";
        // 0x50 and 0xA0: low nibble 5, high nibble A.
        QTest::newRow("iNES mapper nibbles") << "4E 45 53 1A 01 01 50 A0" << qint64(0x6010)
                                             << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                             << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                "Mapper: 165 | PRG banks: none, assumed (mapper 165) | "
                                                "CHR banks: 1 of 8 KiB | Mirroring: horizontal | Battery: no | "
                                                "Extra bytes: none | Selection: 0x00000003 in the header";
        // Bytes 8 and 9 belong to NES 2.0 only.
        QTest::newRow("iNES ignores bytes 8 and 9") << "4E 45 53 1A 01 01 00 00 01 11" << qint64(0x6010)
                                                    << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                                    << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                       "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                       "Mapper: 0 (NROM) | PRG banks: none | "
                                                       "CHR banks: 1 of 8 KiB | Mirroring: horizontal | Battery: no | "
                                                       "Extra bytes: none | Selection: 0x00000003 in the header";
        // Mapper 0x121 = 289 from three nibbles; byte 9's PRG nibble 1 adds 256 units.
        QTest::newRow("NES 2.0 PRG size nibble and mapper bits 8-11")
            << "4E 45 53 1A 01 00 10 28 01 01" << qint64(16 + 257 * 16384)
            << "header 0-10, trainer -, PRG 10-404010, CHR -, extra -"
            << "Format: NES 2.0 | PRG ROM: 4112 KiB at 0x00000010-0x0040400F | CHR ROM: none (CHR RAM) | "
               "Trainer: none | Mapper: 289 | PRG banks: 257 of 16 KiB, assumed (mapper 289) | CHR banks: none | "
               "Mirroring: horizontal | Battery: no | Extra bytes: none | "
               "Selection: 0x00000003 in the header";
        // 08 in the eighth byte marks NES 2.0. The high nibble of byte 9 extends the CHR count:
        // 0x101 = 257 units of 8 KiB, or 0x202000 bytes, which end at 0x8010 + 0x202000 =
        // 0x20A010.
        QTest::newRow("NES 2.0 CHR size nibble") << "4E 45 53 1A 02 01 00 08 00 10" << qint64(0x8010 + 257 * 8192)
                                                 << "header 0-10, trainer -, PRG 10-8010, CHR 8010-20A010, extra -"
                                                 << "Format: NES 2.0 | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                                    "CHR ROM: 2056 KiB at 0x00008010-0x0020A00F | Trainer: none | "
                                                    "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 257 of 8 KiB | "
                                                    "Mirroring: horizontal | Battery: no | "
                                                    "Extra bytes: none | Selection: 0x00000003 in the header";
        // A low nibble of F says that the PRG size is written in another form, which is reported
        // as unknown. CHR and the extra bytes start where the part before them ends, so their
        // places are unknown too.
        QTest::newRow("NES 2.0 PRG in exponent form") << "4E 45 53 1A 01 01 00 08 00 0F" << qint64(0x6010)
                                                      << "header 0-10, trainer -, PRG ?, CHR ?, extra ?"
                                                      << "Format: NES 2.0 | PRG ROM: unknown | CHR ROM: unknown | "
                                                         "Trainer: none | Mapper: 0 (NROM) | PRG banks: unknown | "
                                                         "CHR banks: unknown | Mirroring: horizontal | "
                                                         "Battery: no | Extra bytes: unknown | "
                                                         "Selection: 0x00000003 in the header";
        // Here the high nibble is F, so just the CHR size is in the other form. PRG lies in front
        // of it and keeps its place.
        QTest::newRow("NES 2.0 CHR in exponent form") << "4E 45 53 1A 01 01 00 08 00 F0" << qint64(0x6010)
                                                      << "header 0-10, trainer -, PRG 10-4010, CHR ?, extra ?"
                                                      << "Format: NES 2.0 | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                         "CHR ROM: unknown | Trainer: none | Mapper: 0 (NROM) | "
                                                         "PRG banks: none | CHR banks: unknown | "
                                                         "Mirroring: horizontal | Battery: no | Extra bytes: unknown | "
                                                         "Selection: 0x00000003 in the header";
        // A PRG count of 0 is treated as an unknown size, not as an empty part, and takes the
        // place of CHR with it.
        QTest::newRow("PRG size 0") << "4E 45 53 1A 00 01 00 00" << qint64(0x2010)
                                    << "header 0-10, trainer -, PRG ?, CHR ?, extra ?"
                                    << "Format: iNES | PRG ROM: unknown | CHR ROM: unknown | Trainer: none | "
                                       "Mapper: 0 (NROM) | PRG banks: unknown | CHR banks: unknown | "
                                       "Mirroring: horizontal | Battery: no | Extra bytes: unknown | "
                                       "Selection: 0x00000003 in the header";
        // With no CHR ROM there is nothing that follows PRG to be unknown.
        QTest::newRow("PRG size 0, CHR RAM, header alone") << "4E 45 53 1A 00 00 00 00" << qint64(16)
                                                           << "header 0-10, trainer -, PRG ?, CHR -, extra ?"
                                                           << "Format: iNES | PRG ROM: unknown | "
                                                              "CHR ROM: none (CHR RAM) | Trainer: none | "
                                                              "Mapper: 0 (NROM) | PRG banks: unknown | "
                                                              "CHR banks: none | "
                                                              "Mirroring: horizontal | Battery: no | "
                                                              "Extra bytes: unknown | "
                                                              "Selection: 0x00000003 in the header";
        // The header asks for 0x10 + 0x8000 + 0x2000 = 0xA010 bytes but the file has 0x8010. A
        // damaged header places no part at all, not even the PRG that would fit, so the selection
        // is a bare offset.
        QTest::newRow("damaged: CHR past the end") << "4E 45 53 1A 02 01 01 00" << qint64(0x8010) << noRegions
                                                   << "Format: damaged header: PRG and CHR end at 0x0000A010, past "
                                                      "the end of the file | Selection: 0x00000003";
        // The limit case: one byte less than 0xA010 is enough to call the header damaged.
        QTest::newRow("damaged by one byte") << "4E 45 53 1A 02 01 01 00" << qint64(0xA00F) << noRegions
                                             << "Format: damaged header: PRG and CHR end at 0x0000A010, past the "
                                                "end of the file | Selection: 0x00000003";
        // The trainer alone already passes the end; the unknown PRG counts as nothing.
        QTest::newRow("damaged: trainer past the end, PRG size 0")
            << "4E 45 53 1A 00 00 04 00" << qint64(100) << noRegions
            << "Format: damaged header: PRG and CHR end at 0x00000210, past the end of the file | "
               "Selection: 0x00000003";
        // The magic is there, but the file is shorter than the 16 bytes of a header.
        QTest::newRow("truncated file of 10 bytes") << "4E 45 53 1A 02 01 01 00 00 00" << qint64(10) << noRegions
                                                    << "Format: none | Selection: 0x00000003";
        // The fourth byte, 1A, belongs to the magic as much as the three letters do.
        QTest::newRow("no magic") << "4E 45 53 00 02 01 01 00" << qint64(0xA010) << noRegions
                                  << "Format: none | Selection: 0x00000003";
        QTest::newRow("lower-case magic") << "6E 65 73 1A 02 01 01 00" << qint64(0xA010) << noRegions
                                          << "Format: none | Selection: 0x00000003";
        // With no bytes at all, offset 3 is past the end, which the selection line must still
        // report.
        QTest::newRow("empty file") << "" << qint64(0) << noRegions
                                    << "Format: none | Selection: 0x00000003, past the end of the file";
    }
    void headers()
    {
        QFETCH(QString, header);
        QFETCH(qint64, size);
        QFETCH(QString, regions);
        QFETCH(QString, lines);
        const Bytes bytes = romImage(header, size);
        const InesHeader h = parseInesHeader(bytes);
        QCOMPARE(regionsText(h), regions);
        // Offset 3 lies in the header where there is one, so the last line also shows whether the
        // header was accepted.
        QCOMPARE(romInformationLines(h, static_cast<std::int32_t>(size), 3).join(QStringLiteral(" | ")), lines);
        QCOMPARE(h.headerLength(), h.header.known() ? 16 : 0);
    }

    // The mapper's lines for each board known here and for the assumed layouts.
    void mapperLines_data()
    {
        QTest::addColumn<int>("mapper");
        QTest::addColumn<int>("prgUnits");
        QTest::addColumn<int>("chrUnits");
        QTest::addColumn<QString>("lines");  // Mapper, PRG banks and CHR banks, joined with " | "
        // Takes plain numbers and a Latin-1 text, so that a row reads like the board's description
        // and the types still match the columns.
        const auto row = [](const char* name, int mapper, int prgUnits, int chrUnits, const char* lines) {
            QTest::newRow(name) << mapper << prgUnits << chrUnits << QString::fromLatin1(lines);
        };
        row("NROM", 0, 2, 1, "Mapper: 0 (NROM) | PRG banks: none | CHR banks: 1 of 8 KiB");
        row("MMC1", 1, 8, 16, "Mapper: 1 (MMC1) | PRG banks: 8 of 16 KiB; fixed: 07 at $C000 | CHR banks: 32 of 4 KiB");
        // On a board of 512 KiB the fixed bank is the last of the first 256 KiB, 0F, not the last
        // of the file, 1F.
        row("MMC1, 512 KiB", 1, 32, 0,
            "Mapper: 1 (MMC1) | PRG banks: 32 of 16 KiB; fixed: 0F at $C000 | "
            "CHR banks: none");
        row("UxROM", 2, 8, 0, "Mapper: 2 (UxROM) | PRG banks: 8 of 16 KiB; fixed: 07 at $C000 | CHR banks: none");
        row("CNROM", 3, 2, 4, "Mapper: 3 (CNROM) | PRG banks: none | CHR banks: 4 of 8 KiB");
        // Units are not banks: 8 units of 16 KiB make 16 banks of 8 KiB, and 16 units of 8 KiB CHR
        // make 128 banks of 1 KiB.
        row("MMC3", 4, 8, 16,
            "Mapper: 4 (MMC3) | PRG banks: 16 of 8 KiB; fixed: 0E at $C000, 0F at $E000 | CHR banks: 128 of 1 KiB");
        // A 32 KiB bank fills the whole window from $8000 to $FFFF, so no bank is fixed: 8 x 16
        // KiB / 32 KiB = 4 banks.
        row("AxROM", 7, 8, 0, "Mapper: 7 (AxROM) | PRG banks: 4 of 32 KiB | CHR banks: none");
        // The last three of the 16 banks are fixed, leaving $8000-$9FFF as the one switchable
        // window.
        row("MMC2", 9, 8, 16,
            "Mapper: 9 (MMC2) | PRG banks: 16 of 8 KiB; fixed: 0D at $A000, 0E at $C000, 0F at $E000 | "
            "CHR banks: 32 of 4 KiB");
        row("MMC4", 10, 8, 16,
            "Mapper: 10 (MMC4) | PRG banks: 8 of 16 KiB; fixed: 07 at $C000 | "
            "CHR banks: 32 of 4 KiB");
        row("Color Dreams", 11, 4, 4, "Mapper: 11 (Color Dreams) | PRG banks: 2 of 32 KiB | CHR banks: 4 of 8 KiB");
        row("GxROM", 66, 4, 2, "Mapper: 66 (GxROM) | PRG banks: 2 of 32 KiB | CHR banks: 2 of 8 KiB");
        // Bank numbers are hexadecimal: of 32 banks the last is 1F. Unlike on MMC3, $C000 has no
        // fixed bank here.
        row("FME-7", 69, 16, 32,
            "Mapper: 69 (FME-7) | PRG banks: 32 of 8 KiB; fixed: 1F at $E000 | CHR banks: 256 of 1 KiB");
        row("Camerica", 71, 8, 0,
            "Mapper: 71 (Camerica) | PRG banks: 8 of 16 KiB; fixed: 07 at $C000 | "
            "CHR banks: none");
        // NROM has no bank switching, so 128 KiB cannot be a plain NROM image; the layout for
        // unknown boards is used and marked as assumed.
        row("NROM past 32 KiB", 0, 8, 1, "Mapper: 0 (NROM) | PRG banks: 8 of 16 KiB, assumed (mapper 0) | "
                                         "CHR banks: 1 of 8 KiB");
        // 32 KiB fit the CPU window without banks, yet for an unknown mapper even that is marked
        // as assumed.
        row("unknown, 32 KiB", 5, 2, 1, "Mapper: 5 | PRG banks: none, assumed (mapper 5) | CHR banks: 1 of 8 KiB");
        row("unknown, 128 KiB", 5, 8, 16,
            "Mapper: 5 | PRG banks: 8 of 16 KiB, assumed (mapper 5) | CHR banks: 16 of 8 KiB");
    }
    void mapperLines()
    {
        QFETCH(int, mapper);
        QFETCH(int, prgUnits);
        QFETCH(int, chrUnits);
        QFETCH(QString, lines);
        // The mapper number is split over two bytes, its low nibble in the upper half of the
        // seventh and its high nibble in the upper half of the eighth: 69 = 0x45 becomes 50 40.
        // The lower halves stay 0, so no flag is set and the format is iNES.
        const QString header = QStringLiteral("4E 45 53 1A %1 %2 %3 %4")
                                   .arg(prgUnits, 2, 16, QLatin1Char('0'))
                                   .arg(chrUnits, 2, 16, QLatin1Char('0'))
                                   .arg((mapper & 0x0F) << 4, 2, 16, QLatin1Char('0'))
                                   .arg(mapper & 0xF0, 2, 16, QLatin1Char('0'));
        // Exactly what the header asks for, so that the file is neither damaged nor followed by
        // extra bytes.
        const qint64 size = 16 + prgUnits * 16384 + chrUnits * 8192;
        const QStringList all = romInformationLines(parseInesHeader(romImage(header, size)), std::int32_t(size), 0);
        // Right after the trainer and before the mirroring.
        QCOMPARE(all.mid(4, 3).join(QStringLiteral(" | ")), lines);
        QVERIFY(all[3].startsWith(QLatin1String("Trainer: ")));
        QVERIFY(all[7].startsWith(QLatin1String("Mirroring: ")));
    }

    // The flags by themselves, beside the lines that show them.
    void flags()
    {
        // 07 sets vertical mirroring (1), battery (2) and trainer (4) at once. The size allows for
        // all parts: 0x10 + 0x200 + 0x4000 + 0x2000 = 0x6210.
        const InesHeader h = parseInesHeader(romImage("4E 45 53 1A 01 01 07 00", 0x6210));
        QCOMPARE(h.format, InesFormat::Ines);
        QCOMPARE(h.mirroring, Mirroring::Vertical);
        QVERIFY(h.battery);
        QVERIFY(h.hasTrainer);
        QCOMPARE(h.prgSize, std::optional<std::int64_t>(16384));
        QCOMPARE(h.chrSize, std::optional<std::int64_t>(8192));

        // The same file with a second PRG unit claimed would end at 0x6210 + 0x4000 = 0xA210. That
        // end is kept for the message, while the header counts as having no length.
        const InesHeader damaged = parseInesHeader(romImage("4E 45 53 1A 02 01 07 00", 0x6210));
        QCOMPARE(damaged.format, InesFormat::Damaged);
        QCOMPARE(damaged.damagedEnd, qint64(0xA210));
        QVERIFY(!damaged.valid());
        QCOMPARE(damaged.headerLength(), 0);
    }

    // The Selection line in every part of the file, and the CPU address alone.
    void selection_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("line");
        const auto row = [](const char* name, const Rom& rom, int offset, const char* line) {
            QTest::newRow(name) << QString::fromLatin1(rom.header) << rom.size << offset << QString::fromLatin1(line);
        };
        // The CPU address is the place within PRG added to $8000: 0xBC3 - 0x10 = 0xBB3 gives
        // $8BB3.
        row("palette table of hello", Nrom256, 0xBC3, "Selection: 0x00000BC3 in PRG ROM, CPU $8BB3");
        row("first PRG byte", Nrom256, 0x10, "Selection: 0x00000010 in PRG ROM, CPU $8000");
        row("last PRG byte", Nrom256, 0x800F, "Selection: 0x0000800F in PRG ROM, CPU $FFFF");
        // A byte of 16 KiB PRG appears at two addresses; the lower one is shown, so the last byte
        // is $BFFF and not $FFFF.
        row("16 KiB PRG", Nrom128, 0x400F, "Selection: 0x0000400F in PRG ROM, CPU $BFFF");
        row("last header byte", Nrom256, 0xF, "Selection: 0x0000000F in the header");
        // A tile takes 16 bytes: 0x8025 - 0x8010 = 21, which is tile 1, byte 5.
        row("CHR tile and byte", Nrom256, 0x8025, "Selection: 0x00008025 in CHR ROM, tile 0x001 byte 5");
        row("first CHR byte", Nrom256, 0x8010, "Selection: 0x00008010 in CHR ROM, tile 0x000 byte 0");
        row("last CHR byte", Nrom256, 0xA00F, "Selection: 0x0000A00F in CHR ROM, tile 0x1FF byte 15");
        row("past the end", Nrom256, 0xA010, "Selection: 0x0000A010, past the end of the file");
        row("first bank", Unrom, 0x10, "Selection: 0x00000010 in PRG ROM, CPU $8000 (bank 00)");
        // 0xCCDB - 0x10 = 0xCCCB is 3 banks of 0x4000 and 0xCCB more. The bank can be switched in,
        // so it is shown at $8000.
        row("bank 3", Unrom, 0x10 + 3 * 16384 + 0xCCB, "Selection: 0x0000CCDB in PRG ROM, CPU $8CCB (bank 03)");
        row("last bank's last byte", Unrom, 0x2000F, "Selection: 0x0002000F in PRG ROM, CPU $FFFF (bank 07, fixed)");
        // With 8 KiB banks, 0xA0CD - 0x10 = 0xA0BD is bank 5 and 0xBD. Such a bank may appear at
        // $8000 or at $A000, and the first of the two is shown.
        row("MMC3: a switchable bank", Mmc3, 0xA0CD, "Selection: 0x0000A0CD in PRG ROM, CPU $80BD (bank 05)");
        // 0x1E8CD - 0x10 = 0x1E8BD is bank 0F and 0x8BD; that bank is fixed at $E000, hence $E8BD.
        row("MMC3: the last bank, fixed", Mmc3, 0x1E8CD,
            "Selection: 0x0001E8CD in PRG ROM, CPU $E8BD (bank 0F, fixed)");
        row("MMC3: the second-last bank, fixed", Mmc3, 0x1C010,
            "Selection: 0x0001C010 in PRG ROM, CPU $C000 (bank 0E, fixed)");
        // The last bank of an unknown mapper is not taken for fixed, so it is given at $8000 like
        // the others.
        row("assumed banks", Assumed, 0x1C010, "Selection: 0x0001C010 in PRG ROM, CPU $8000 (bank 07)");
        row("trainer", Rom{"4E 45 53 1A 01 01 04 00", 0x6210}, 0x20F, "Selection: 0x0000020F in the trainer");
        // The trainer is not part of PRG: the byte right after it is $8000 again.
        row("after a trainer", Rom{"4E 45 53 1A 01 01 04 00", 0x6210}, 0x210,
            "Selection: 0x00000210 in PRG ROM, CPU $8000");
        // The file is one byte longer than its parts, so offset 0xA010 exists and is extra;
        // without that byte the same offset was past the end above.
        row("extra bytes", Rom{"4E 45 53 1A 02 01 01 00", 0xA011}, 0xA010, "Selection: 0x0000A010 in the extra bytes");
        row("PRG unknown: a bare offset", Rom{"4E 45 53 1A 00 01 00 00", 0x2010}, 0x20, "Selection: 0x00000020");
        // PRG ends at 0x4010. What follows has no known size, so no part is named for it.
        row("CHR unknown: a bare offset after PRG", Rom{"4E 45 53 1A 01 01 00 08 00 F0", 0x6010}, 0x4010,
            "Selection: 0x00004010");
        row("CHR unknown: PRG still has addresses", Rom{"4E 45 53 1A 01 01 00 08 00 F0", 0x6010}, 0x400F,
            "Selection: 0x0000400F in PRG ROM, CPU $BFFF");
        row("no header", Rom{"", 1024}, 3, "Selection: 0x00000003");
        // 0x400 is 1024, the size itself and so the first offset outside the file.
        row("no header, past the end", Rom{"", 1024}, 0x400, "Selection: 0x00000400, past the end of the file");
        row("damaged header", Rom{"4E 45 53 1A 02 01 01 00", 0x8010}, 0x20, "Selection: 0x00000020");
    }
    void selection()
    {
        QFETCH(QString, header);
        QFETCH(qint64, size);
        QFETCH(int, offset);
        QFETCH(QString, line);
        const InesHeader h = parseInesHeader(romImage(header, size));
        QCOMPARE(romInformationLines(h, static_cast<std::int32_t>(size), offset).last(), line);
        // The address alone must exist exactly when the line has a CPU part and must equal the
        // text after it, bank included; header, trainer, CHR and extra bytes give no address.
        const std::optional<QString> cpu = cpuAddressText(h, offset);
        QCOMPARE(cpu.has_value(), line.contains(QLatin1String(", CPU ")));
        if (cpu)
            QVERIFY2(line.endsWith(QStringLiteral(", CPU ") + *cpu), qPrintable(*cpu));
    }

    // Bank numbers take more than two digits once there are more than 256 banks.
    void wideBankNumber()
    {
        const qint64 size = 16 + 257 * 16384;
        // 01 in byte 9 raises the count from 1 to 0x101 = 257 units. Mapper 0 with more than 32
        // KiB falls back to banks of 16 KiB, the last of them number 256, written as 100 in hex.
        const Bytes bytes = romImage("4E 45 53 1A 01 00 00 08 00 01", size);
        const InesHeader h = parseInesHeader(bytes);
        QCOMPARE(cpuAddressText(h, 0x10 + 256 * 16384 + 5), std::optional<QString>(QStringLiteral("$8005 (bank 100)")));
        QCOMPARE(resolveGotoText(QStringLiteral("100:$8005"), h, bytes).offset, 0x10 + 256 * 16384 + 5);
    }

    // An 8-letter code in a switchable window: every bank is looked at, and the
    // first in file order whose byte there holds the compare value wins.
    void codeFindsTheFirstMatchingBank()
    {
        Bytes bytes = romImage(QString::fromLatin1(Mmc3.header), Mmc3.size);
        // $A123 lies in MMC3's switchable window at $A000, so the address alone names no bank; the
        // compare value 0x0A has to.
        const QString code = encodeGameGenie(GameGenieCode{0xA123, 0x16, 0x0A});
        // The byte 0x123 into a bank of 8 KiB, the place that $A123 reads when that bank is
        // switched in. It returns a reference, so an assignment changes the image.
        const auto bankByte = [&bytes](int bank) -> std::uint8_t& {
            return bytes[static_cast<std::size_t>(0x10 + bank * 0x2000 + 0x123)];
        };
        // The other banks hold 0 there, so bank 9 is the one match. Bank 5, set afterwards, comes
        // earlier in the file and must then win.
        bankByte(9) = 0x0A;
        QCOMPARE(resolveGotoText(code, parseInesHeader(bytes), bytes).offset, 0x10 + 9 * 0x2000 + 0x123);
        bankByte(5) = 0x0A;
        QCOMPARE(resolveGotoText(code, parseInesHeader(bytes), bytes).offset, 0x10 + 5 * 0x2000 + 0x123);
    }

    // Each go-to text against the offset it leads to, or the message that refuses it.
    void gotoTexts_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("typed");
        // Serves as the accepted flag as well: the test expects ok() exactly for offsets of 0 and
        // more.
        QTest::addColumn<qint64>("offset");   // -1: refused
        QTest::addColumn<QString>("message");  // empty when accepted
        const auto go = [](const char* name, const Rom& rom, const char* typed, qint64 offset) {
            QTest::newRow(name) << QString::fromLatin1(rom.header) << rom.size << QString::fromLatin1(typed) << offset
                                << QString();
        };
        const auto refuse = [](const char* name, const Rom& rom, const char* typed, const char* message) {
            QTest::newRow(name) << QString::fromLatin1(rom.header) << rom.size << QString::fromLatin1(typed)
                                << qint64(-1) << QString::fromLatin1(message);
        };
        const Rom noHeader{"", 1000};
        const Rom damaged{"4E 45 53 1A 02 01 01 00", 0x8010};
        const Rom prgZero{"4E 45 53 1A 00 01 00 00", 0x2010};
        const Rom prgExponent{"4E 45 53 1A 01 01 00 08 00 0F", 0x6010};
        const char* invalid = "Invalid address!";
        const char* noAddresses = "The file has no iNES header, so it has no CPU addresses.";
        const char* noSize = "The header does not give the program ROM's size, so it has no CPU addresses.";
        // The messages used by several rows are named here; those with addresses or banks of their
        // own are spelled out in their rows.
        const char* window = "CPU addresses of the program ROM run from $8000 to $FFFF.";
        const char* needsBank = "This ROM has more than 32 KiB of program ROM: name the 16 KiB bank, as in 03:$8000.";

        go("CPU address", Nrom256, "$8BB3", 0xBC3);
        go("lower-case CPU address", Nrom256, "$8bb3", 0xBC3);
        go("first CPU address", Nrom256, "$8000", 0x10);
        go("last CPU address", Nrom256, "$FFFF", 0x800F);
        go("16 KiB PRG at $8000", Nrom128, "$8123", 0x133);
        // 16 KiB PRG repeats every 0x4000: $C000 and $8000 both lead to the first PRG byte, 0x10.
        go("16 KiB PRG mirrored at $C000", Nrom128, "$C000", 0x10);
        go("mirror of $8123", Nrom128, "$C123", 0x133);
        go("last byte through the mirror", Nrom128, "$FFFF", 0x400F);
        go("bank form", Unrom, "03:$8CCB", 0x10 + 3 * 16384 + 0xCCB);
        go("bank form, one digit, lower case", Unrom, "3:$8ccb", 0x10 + 3 * 16384 + 0xCCB);
        go("bank form, leading zeros", Unrom, "0003:$8CCB", 0x10 + 3 * 16384 + 0xCCB);
        go("bank form, the fixed bank at $C000", Unrom, "07:$C000", 0x1C010);
        // $C000-$FFFF holds bank 07 for good, so no bank has to be typed: 0x10 + 7 x 0x4000 +
        // 0x123 = 0x1C133.
        go("a fixed window's address alone", Unrom, "$C123", 0x1C133);
        go("the fixed window's last byte", Unrom, "$FFFF", 0x2000F);
        // A fixed bank can also be switched into the lower window, so bank 07 is accepted there
        // too and $BFFF is its last byte.
        go("bank form, last byte", Unrom, "07:$BFFF", 0x2000F);
        // Bank numbers are accepted even where the board has no banks and then count 16 KiB
        // pieces: bank 1 starts at 0x10 + 0x4000.
        go("bank form on 32 KiB", Nrom256, "01:$8000", 0x4010);
        go("bank form on 16 KiB", Nrom128, "00:$FFFF", 0x400F);
        go("MMC3: the last bank's address", Mmc3, "$E8BD", 0x1E8CD);
        go("MMC3: the second-last bank's address", Mmc3, "$C123", 0x1C133);
        go("MMC3: the last byte", Mmc3, "$FFFF", 0x2000F);
        // 0x10 + 5 x 0x2000 + 0x123 = 0xA133. Both switchable windows can hold bank 5, so this row
        // and the next name the same byte by different addresses.
        go("MMC3: a bank at $8000", Mmc3, "05:$8123", 0xA133);
        go("MMC3: the same bank at $A000", Mmc3, "05:$A123", 0xA133);
        go("MMC3: a switchable window's last byte", Mmc3, "00:$9FFF", 0x200F);
        go("MMC3: the last bank at $A000", Mmc3, "0F:$BFFF", 0x2000F);
        go("MMC3: a fixed bank named in its window", Mmc3, "0e:$C123", 0x1C133);
        go("MMC3: the last bank named at $E000", Mmc3, "0F:$E000", 0x1E010);
        // The assumed layout knows no fixed bank, so any bank may be named at $C000, and the
        // window's start is taken off as at $8000.
        go("assumed banks: a bank at $C000 as at $8000", Assumed, "03:$C000", 0xC010);
        // Banks count in 32 KiB here: 0x10 + 3 x 0x8000 + 0x7FFF = 0x2000F.
        go("AxROM: a 32 KiB bank", Rom{"4E 45 53 1A 08 00 70 00", 0x20010}, "03:$FFFF", 0x2000F);
        go("MMC1 with 512 KiB: bank 0F fixed", Rom{"4E 45 53 1A 20 00 10 00", 0x80010}, "$C000", 0x3C010);
        go("MMC2: the third-last bank at $A000", Rom{"4E 45 53 1A 08 00 90 00", 0x20010}, "$A000", 0x1A010);
        go("FME-7: the last bank at $E000", Rom{"4E 45 53 1A 08 00 50 40", 0x20010}, "$E000", 0x1E010);
        go("a 6-letter code at a fixed address", Mmc3, "AULVSA", 0x1E8CD);
        go("a code in lower case", Mmc3, "aulvsa", 0x1E8CD);
        // The ROM is all zeros, so the code matches because its compare value is 0.
        go("an 8-letter code whose compare value matches", Mmc3, "YEUVSAAE", 0x1E8CD);
        // Each bank holds 0 at this place and would match, so the result is the first one: 0x10 +
        // 0x123 in bank 0.
        go("an 8-letter code in a switchable window: the first bank that matches", Mmc3, "PZXZLPAA", 0x133);
        go("a code in a fixed window of 16 KiB", Unrom, "PZXGLPAA", 0x1C133);
        go("a code on bankless PRG", Nrom256, "ZXLAUU", 0xBC3);
        // This code's address is $CBB3, the mirror of $8BB3, and leads to the same byte as the
        // code in the row before.
        go("a code through the mirror of 16 KiB", Nrom128, "ZXLGUU", 0xBC3);
        // The text is also valid hex, but 0xAEAEAE is past the end of the file, so it is read as a
        // code. It decodes to $8088, which is offset 0x10 + 0x88 = 0x98.
        go("hex letters past the file: a code", Nrom256, "AEAEAE", 0x98);
        go("plain hex", Nrom256, "BC3", 0xBC3);
        go("0x prefix", Nrom256, "0xBC3", 0xBC3);
        go("&H prefix", Nrom256, "&HBC3", 0xBC3);
        go("last byte of the file", Nrom256, "A00F", 0xA00F);
        go("plain hex without a header", noHeader, "3E7", 999);

        // The file has 0xA010 bytes, so the last offset is A00F. No message of its own tells a
        // large offset from a malformed one.
        refuse("offset at the end", Nrom256, "A010", invalid);
        refuse("offset past the end without a header", noHeader, "3E8", invalid);
        refuse("$ alone", Nrom256, "$", invalid);
        refuse("five digits", Nrom256, "$08000", invalid);
        refuse("blank in the address", Nrom256, "$80 00", invalid);
        // Blanks are refused and not trimmed, in front as well as behind.
        refuse("leading blank", Nrom256, " $8000", invalid);
        refuse("trailing blank", Nrom256, "$8000 ", invalid);
        refuse("no bank digits", Unrom, ":$8000", invalid);
        refuse("no address after the bank", Unrom, "03:", invalid);
        refuse("bank address without $", Unrom, "03:8000", invalid);
        refuse("0x in front of the bank", Unrom, "0x03:$8000", invalid);
        refuse("two colons", Unrom, "0:3:$8000", invalid);
        refuse("prefix before $", Nrom256, "&H$8000", invalid);
        refuse("address before the bank", Unrom, "$8000:03", invalid);
        refuse("no header", noHeader, "$8000", noAddresses);
        refuse("no header, bank form", noHeader, "03:$8000", noAddresses);
        refuse("damaged header", damaged, "$8000", noAddresses);
        refuse("PRG size 0", prgZero, "$8000", noSize);
        refuse("PRG size in exponent form", prgExponent, "00:$8000", noSize);
        refuse("below $8000", Nrom256, "$7FFF", window);
        // A well-formed address of fewer digits is judged by its value, so it gets the message
        // about the range and not the one about the syntax.
        refuse("one digit", Nrom256, "$0", window);
        refuse("bank form below $8000", Unrom, "03:$7000", window);
        refuse("a switchable window without a bank", Unrom, "$8000",
               "$8000-$BFFF holds a switchable bank: name the 16 KiB bank, as in 03:$8000.");
        // Bank 03 exists, but the window is fixed to 07. The message names both, since going to
        // either byte would be a guess.
        refuse("a bank in a fixed window that holds another", Unrom, "03:$C000",
               "Bank 03 cannot be at $C000: $C000-$FFFF holds bank 07.");
        // Without a known layout no window can be called switchable or fixed, so the message
        // speaks of the ROM's size instead.
        refuse("assumed banks: more than 32 KiB without a bank", Assumed, "$C000", needsBank);
        refuse("bank past the PRG", Unrom, "08:$8000", "The ROM has no program bank 08.");
        refuse("bank as typed, upper case", Unrom, "0a:$8000", "The ROM has no program bank 0A.");
        // The bank is shown with the digits that were typed, so 1 is not padded to 01.
        refuse("bank of 16 KiB PRG", Nrom128, "1:$8000", "The ROM has no program bank 1.");
        // Nine hex digits do not fit in 32 bits; the number must be refused as too large and shown
        // whole, not cut down to its lower bits.
        refuse("bank past 32 bits", Unrom, "123456789:$8000", "The ROM has no program bank 123456789.");
        refuse("MMC3: $8000 without a bank", Mmc3, "$8000",
               "$8000-$9FFF holds a switchable bank: name the 8 KiB bank, as in 03:$8000.");
        refuse("MMC3: $A000's window without a bank", Mmc3, "$BFFF",
               "$A000-$BFFF holds a switchable bank: name the 8 KiB bank, as in 03:$8000.");
        refuse("MMC3: a bank at $C000", Mmc3, "03:$C000", "Bank 03 cannot be at $C000: $C000-$DFFF holds bank 0E.");
        // Here the number is padded to two digits, 0E for a typed e, because the bank exists and
        // is written as in the other texts.
        refuse("MMC3: the second-last bank at $E000", Mmc3, "e:$E123",
               "Bank 0E cannot be at $E123: $E000-$FFFF holds bank 0F.");
        // Banks are typed in hex: 10 is the seventeenth bank, and the ROM has 00 to 0F.
        refuse("MMC3: a bank past the PRG", Mmc3, "10:$8000", "The ROM has no program bank 10.");
        refuse("AxROM without a bank", Rom{"4E 45 53 1A 08 00 70 00", 0x20010}, "$8000",
               "$8000-$FFFF holds a switchable bank: name the 32 KiB bank, as in 03:$8000.");
        refuse("MMC1 with 512 KiB: the last bank is not fixed", Rom{"4E 45 53 1A 20 00 10 00", 0x80010}, "1F:$C000",
               "Bank 1F cannot be at $C000: $C000-$FFFF holds bank 0F.");
        refuse("FME-7: $C000 switches", Rom{"4E 45 53 1A 08 00 50 40", 0x20010}, "$C000",
               "$C000-$DFFF holds a switchable bank: name the 8 KiB bank, as in 03:$8000.");
        // A code in a file without a header has its own message, while a plain CPU address gets
        // the one about addresses.
        refuse("a code without a header", noHeader, "ZXLAUU", "Game Genie codes need an iNES header.");
        refuse("a code without a PRG size", prgZero, "ZXLAUU", noSize);
        // Six letters carry an address and a value but no compare value, so nothing tells which
        // switchable bank is meant.
        refuse("a 6-letter code in a switchable window", Mmc3, "PZZALP",
               "The Game Genie code's address lies in a switchable bank; an 8-letter code names its byte by the "
               "compare value.");
        refuse("a 6-letter code on assumed banks", Assumed, "ZXLAUU",
               "The Game Genie code's address lies in a switchable bank; an 8-letter code names its byte by the "
               "compare value.");
        // The address is fixed, but the ROM holds 0 there and the code expects 0A. The compare
        // value is checked even where it is not needed to find the bank.
        refuse("an 8-letter code at a fixed address whose byte differs", Mmc3, "YEUVSEZE",
               "No byte of the ROM matches the code's compare value 0A at $E8BD.");
        refuse("an 8-letter code no bank matches", Mmc3, "PZXZLOZA",
               "No byte of the ROM matches the code's compare value 0A at $A123.");
        // Codes have 6 or 8 letters; seven are neither a code nor a hex number.
        refuse("seven letters", Nrom256, "ZXLAUUA", invalid);
        refuse("a letter no code has", Nrom256, "ZXLAUB", invalid);
        // 0xAEAE is past 0xA010 and four letters are too few for a code, so unlike AEAEAE above it
        // has no second reading.
        refuse("four hex letters past the file", Nrom256, "AEAE", invalid);
    }
    void gotoTexts()
    {
        QFETCH(QString, header);
        QFETCH(qint64, size);
        QFETCH(QString, typed);
        QFETCH(qint64, offset);
        QFETCH(QString, message);
        const Bytes bytes = romImage(header, size);
        const InesHeader h = parseInesHeader(bytes);
        const GotoTarget target = resolveGotoText(typed, h, bytes);
        // The text is compared for accepted rows too, where it has to be empty.
        QCOMPARE(gotoRefusalText(target), message);
        QCOMPARE(target.ok(), offset >= 0);
        if (target.ok())
            QCOMPARE(qint64(target.offset), offset);
    }
};

// Runs without a GUI application, since the functions tested here work on bytes and strings alone
// and need no display.
QTEST_GUILESS_MAIN(TestInes)
#include "tst_ines.moc"
