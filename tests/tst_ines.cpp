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
    for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(bytes.size()); ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(items[i].toUInt(nullptr, 16));
    return bytes;
}

// The ROMs the go-to and selection tables use.
struct Rom {
    const char* header;
    qint64 size;
};
// cc65's "hello" built for the NES: 32 KiB PRG, 8 KiB CHR, vertical mirroring.
constexpr Rom Nrom256{"4E 45 53 1A 02 01 01 00", 0xA010};
constexpr Rom Nrom128{"4E 45 53 1A 01 01 00 00", 0x6010};
// 128 KiB of PRG in eight banks, CHR RAM.
constexpr Rom Unrom{"4E 45 53 1A 08 00 21 00", 0x20010};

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
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("regions");
        QTest::addColumn<QString>("lines");  // joined with " | "
        const QString noRegions = QStringLiteral("header -, trainer -, PRG -, CHR -, extra -");

        QTest::newRow("iNES NROM-128") << "4E 45 53 1A 01 01 00 00" << qint64(0x6010)
                                       << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                       << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                          "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | Mapper: 0 | "
                                          "Mirroring: horizontal | Battery: no | Extra bytes: none | "
                                          "Selection: 0x00000003 in the header";
        QTest::newRow("iNES NROM-256") << "4E 45 53 1A 02 01 01 00" << qint64(0xA010)
                                       << "header 0-10, trainer -, PRG 10-8010, CHR 8010-A010, extra -"
                                       << "Format: iNES | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                          "CHR ROM: 8 KiB at 0x00008010-0x0000A00F | Trainer: none | Mapper: 0 | "
                                          "Mirroring: vertical | Battery: no | Extra bytes: none | "
                                          "Selection: 0x00000003 in the header";
        QTest::newRow("extra bytes in KiB") << "4E 45 53 1A 01 01 00 00" << qint64(0xA010)
                                            << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra 6010-A010"
                                            << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                               "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | Mapper: 0 | "
                                               "Mirroring: horizontal | Battery: no | "
                                               "Extra bytes: 16 KiB at 0x00006010-0x0000A00F | "
                                               "Selection: 0x00000003 in the header";
        QTest::newRow("extra bytes not in KiB") << "4E 45 53 1A 01 01 00 00" << qint64(0x6010 + 100)
                                                << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra 6010-6074"
                                                << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                   "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                   "Mapper: 0 | Mirroring: horizontal | Battery: no | "
                                                   "Extra bytes: 100 bytes at 0x00006010-0x00006073 | "
                                                   "Selection: 0x00000003 in the header";
        QTest::newRow("CHR RAM, battery, mapper 2") << "4E 45 53 1A 08 00 23 00" << qint64(0x20010)
                                                    << "header 0-10, trainer -, PRG 10-20010, CHR -, extra -"
                                                    << "Format: iNES | PRG ROM: 128 KiB at 0x00000010-0x0002000F | "
                                                       "CHR ROM: none (CHR RAM) | Trainer: none | Mapper: 2 | "
                                                       "Mirroring: vertical | Battery: yes | Extra bytes: none | "
                                                       "Selection: 0x00000003 in the header";
        QTest::newRow("trainer") << "4E 45 53 1A 01 01 04 00" << qint64(0x6210)
                                 << "header 0-10, trainer 10-210, PRG 210-4210, CHR 4210-6210, extra -"
                                 << "Format: iNES | PRG ROM: 16 KiB at 0x00000210-0x0000420F | "
                                    "CHR ROM: 8 KiB at 0x00004210-0x0000620F | Trainer: 0x00000010-0x0000020F | "
                                    "Mapper: 0 | Mirroring: horizontal | Battery: no | Extra bytes: none | "
                                    "Selection: 0x00000003 in the header";
        QTest::newRow("four-screen wins over vertical") << "4E 45 53 1A 01 01 09 00" << qint64(0x6010)
                                                        << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                                        << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                           "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                           "Mapper: 0 | Mirroring: four-screen | Battery: no | "
                                                           "Extra bytes: none | Selection: 0x00000003 in the header";
        // 0x50 and 0xA0: low nibble 5, high nibble A.
        QTest::newRow("iNES mapper nibbles") << "4E 45 53 1A 01 01 50 A0" << qint64(0x6010)
                                             << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                             << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                "Mapper: 165 | Mirroring: horizontal | Battery: no | "
                                                "Extra bytes: none | Selection: 0x00000003 in the header";
        // Bytes 8 and 9 belong to NES 2.0 only.
        QTest::newRow("iNES ignores bytes 8 and 9") << "4E 45 53 1A 01 01 00 00 01 11" << qint64(0x6010)
                                                    << "header 0-10, trainer -, PRG 10-4010, CHR 4010-6010, extra -"
                                                    << "Format: iNES | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                       "CHR ROM: 8 KiB at 0x00004010-0x0000600F | Trainer: none | "
                                                       "Mapper: 0 | Mirroring: horizontal | Battery: no | "
                                                       "Extra bytes: none | Selection: 0x00000003 in the header";
        // Mapper 0x121 = 289 from three nibbles; byte 9's PRG nibble 1 adds 256 units.
        QTest::newRow("NES 2.0 PRG size nibble and mapper bits 8-11")
            << "4E 45 53 1A 01 00 10 28 01 01" << qint64(16 + 257 * 16384)
            << "header 0-10, trainer -, PRG 10-404010, CHR -, extra -"
            << "Format: NES 2.0 | PRG ROM: 4112 KiB at 0x00000010-0x0040400F | CHR ROM: none (CHR RAM) | "
               "Trainer: none | Mapper: 289 | Mirroring: horizontal | Battery: no | Extra bytes: none | "
               "Selection: 0x00000003 in the header";
        QTest::newRow("NES 2.0 CHR size nibble") << "4E 45 53 1A 02 01 00 08 00 10" << qint64(0x8010 + 257 * 8192)
                                                 << "header 0-10, trainer -, PRG 10-8010, CHR 8010-20A010, extra -"
                                                 << "Format: NES 2.0 | PRG ROM: 32 KiB at 0x00000010-0x0000800F | "
                                                    "CHR ROM: 2056 KiB at 0x00008010-0x0020A00F | Trainer: none | "
                                                    "Mapper: 0 | Mirroring: horizontal | Battery: no | "
                                                    "Extra bytes: none | Selection: 0x00000003 in the header";
        QTest::newRow("NES 2.0 PRG in exponent form") << "4E 45 53 1A 01 01 00 08 00 0F" << qint64(0x6010)
                                                      << "header 0-10, trainer -, PRG ?, CHR ?, extra ?"
                                                      << "Format: NES 2.0 | PRG ROM: unknown | CHR ROM: unknown | "
                                                         "Trainer: none | Mapper: 0 | Mirroring: horizontal | "
                                                         "Battery: no | Extra bytes: unknown | "
                                                         "Selection: 0x00000003 in the header";
        QTest::newRow("NES 2.0 CHR in exponent form") << "4E 45 53 1A 01 01 00 08 00 F0" << qint64(0x6010)
                                                      << "header 0-10, trainer -, PRG 10-4010, CHR ?, extra ?"
                                                      << "Format: NES 2.0 | PRG ROM: 16 KiB at 0x00000010-0x0000400F | "
                                                         "CHR ROM: unknown | Trainer: none | Mapper: 0 | "
                                                         "Mirroring: horizontal | Battery: no | Extra bytes: unknown | "
                                                         "Selection: 0x00000003 in the header";
        QTest::newRow("PRG size 0") << "4E 45 53 1A 00 01 00 00" << qint64(0x2010)
                                    << "header 0-10, trainer -, PRG ?, CHR ?, extra ?"
                                    << "Format: iNES | PRG ROM: unknown | CHR ROM: unknown | Trainer: none | "
                                       "Mapper: 0 | Mirroring: horizontal | Battery: no | Extra bytes: unknown | "
                                       "Selection: 0x00000003 in the header";
        // With no CHR ROM there is nothing that follows PRG to be unknown.
        QTest::newRow("PRG size 0, CHR RAM, header alone") << "4E 45 53 1A 00 00 00 00" << qint64(16)
                                                           << "header 0-10, trainer -, PRG ?, CHR -, extra ?"
                                                           << "Format: iNES | PRG ROM: unknown | "
                                                              "CHR ROM: none (CHR RAM) | Trainer: none | Mapper: 0 | "
                                                              "Mirroring: horizontal | Battery: no | "
                                                              "Extra bytes: unknown | Selection: 0x00000003 in the header";
        QTest::newRow("damaged: CHR past the end") << "4E 45 53 1A 02 01 01 00" << qint64(0x8010) << noRegions
                                                   << "Format: damaged header: PRG and CHR end at 0x0000A010, past "
                                                      "the end of the file | Selection: 0x00000003";
        QTest::newRow("damaged by one byte") << "4E 45 53 1A 02 01 01 00" << qint64(0xA00F) << noRegions
                                             << "Format: damaged header: PRG and CHR end at 0x0000A010, past the "
                                                "end of the file | Selection: 0x00000003";
        // The trainer alone already passes the end; the unknown PRG counts as nothing.
        QTest::newRow("damaged: trainer past the end, PRG size 0")
            << "4E 45 53 1A 00 00 04 00" << qint64(100) << noRegions
            << "Format: damaged header: PRG and CHR end at 0x00000210, past the end of the file | "
               "Selection: 0x00000003";
        QTest::newRow("truncated file of 10 bytes") << "4E 45 53 1A 02 01 01 00 00 00" << qint64(10) << noRegions
                                                    << "Format: none | Selection: 0x00000003";
        QTest::newRow("no magic") << "4E 45 53 00 02 01 01 00" << qint64(0xA010) << noRegions
                                  << "Format: none | Selection: 0x00000003";
        QTest::newRow("lower-case magic") << "6E 65 73 1A 02 01 01 00" << qint64(0xA010) << noRegions
                                          << "Format: none | Selection: 0x00000003";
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
        QCOMPARE(romInformationLines(h, static_cast<std::int32_t>(size), 3).join(QStringLiteral(" | ")), lines);
        QCOMPARE(h.headerLength(), h.header.known() ? 16 : 0);
    }

    // The flags by themselves, beside the lines that show them.
    void flags()
    {
        const InesHeader h = parseInesHeader(romImage("4E 45 53 1A 01 01 07 00", 0x6210));
        QCOMPARE(h.format, InesFormat::Ines);
        QCOMPARE(h.mirroring, Mirroring::Vertical);
        QVERIFY(h.battery);
        QVERIFY(h.hasTrainer);
        QCOMPARE(h.prgSize, std::optional<std::int64_t>(16384));
        QCOMPARE(h.chrSize, std::optional<std::int64_t>(8192));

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
        row("palette table of hello", Nrom256, 0xBC3, "Selection: 0x00000BC3 in PRG ROM, CPU $8BB3");
        row("first PRG byte", Nrom256, 0x10, "Selection: 0x00000010 in PRG ROM, CPU $8000");
        row("last PRG byte", Nrom256, 0x800F, "Selection: 0x0000800F in PRG ROM, CPU $FFFF");
        row("16 KiB PRG", Nrom128, 0x400F, "Selection: 0x0000400F in PRG ROM, CPU $BFFF");
        row("last header byte", Nrom256, 0xF, "Selection: 0x0000000F in the header");
        row("CHR tile and byte", Nrom256, 0x8025, "Selection: 0x00008025 in CHR ROM, tile 0x001 byte 5");
        row("first CHR byte", Nrom256, 0x8010, "Selection: 0x00008010 in CHR ROM, tile 0x000 byte 0");
        row("last CHR byte", Nrom256, 0xA00F, "Selection: 0x0000A00F in CHR ROM, tile 0x1FF byte 15");
        row("past the end", Nrom256, 0xA010, "Selection: 0x0000A010, past the end of the file");
        row("first bank", Unrom, 0x10, "Selection: 0x00000010 in PRG ROM, CPU $8000 (bank 00)");
        row("bank 3", Unrom, 0x10 + 3 * 16384 + 0xCCB, "Selection: 0x0000CCDB in PRG ROM, CPU $8CCB (bank 03)");
        row("last bank's last byte", Unrom, 0x2000F, "Selection: 0x0002000F in PRG ROM, CPU $BFFF (bank 07)");
        row("trainer", Rom{"4E 45 53 1A 01 01 04 00", 0x6210}, 0x20F, "Selection: 0x0000020F in the trainer");
        row("after a trainer", Rom{"4E 45 53 1A 01 01 04 00", 0x6210}, 0x210,
            "Selection: 0x00000210 in PRG ROM, CPU $8000");
        row("extra bytes", Rom{"4E 45 53 1A 02 01 01 00", 0xA011}, 0xA010, "Selection: 0x0000A010 in the extra bytes");
        row("PRG unknown: a bare offset", Rom{"4E 45 53 1A 00 01 00 00", 0x2010}, 0x20, "Selection: 0x00000020");
        row("CHR unknown: a bare offset after PRG", Rom{"4E 45 53 1A 01 01 00 08 00 F0", 0x6010}, 0x4010,
            "Selection: 0x00004010");
        row("CHR unknown: PRG still has addresses", Rom{"4E 45 53 1A 01 01 00 08 00 F0", 0x6010}, 0x400F,
            "Selection: 0x0000400F in PRG ROM, CPU $BFFF");
        row("no header", Rom{"", 1024}, 3, "Selection: 0x00000003");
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
        const std::optional<QString> cpu = cpuAddressText(h, offset);
        QCOMPARE(cpu.has_value(), line.contains(QLatin1String(", CPU ")));
        if (cpu)
            QVERIFY2(line.endsWith(QStringLiteral(", CPU ") + *cpu), qPrintable(*cpu));
    }
};

QTEST_GUILESS_MAIN(TestInes)
#include "tst_ines.moc"
