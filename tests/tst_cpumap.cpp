/*
 * Checks the mapping between offsets in an iNES file and the addresses $8000 to $FFFF at which the
 * CPU reads its PRG bytes. Images are built in memory from unit counts and a mapper number, their
 * headers parsed and turned into a CpuMap, which is then asked both ways, through toCpu() and
 * toOffset(), for answers that have to agree. Offsets count from the start of the file and so
 * include the 16 header bytes. An address in a window with a switchable bank is ambiguous without
 * its bank, which is why toOffset() is called with and without one. A separate table covers the
 * banks of CHR bytes.
 */
#include "cpumap.h"
#include "ines.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

// An iNES file: the header's PRG units, CHR units and mapper, the rest 0.
std::vector<std::uint8_t> inesImage(int prgUnits, int chrUnits, int mapper)
{
    // The vector starts out as zeros and has the size its header declares: 2 PRG units of 16 KiB
    // and 1 CHR unit of 8 KiB give 16 + 32768 + 8192 = 40976 bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(16 + prgUnits * PrgUnit + chrUnits * ChrUnit));
    // The mapper number is split over two bytes, its low nibble in the upper half of byte 6 and
    // its high nibble in the upper half of byte 7. Mapper 66, or 0x42, gives 0x20 and 0x40. The
    // lower halves stay 0, so no trainer is declared and PRG starts right at offset 16.
    const std::uint8_t head[] = {'N', 'E', 'S', 0x1A, std::uint8_t(prgUnits), std::uint8_t(chrUnits),
                                 std::uint8_t((mapper & 0x0F) << 4), std::uint8_t(mapper & 0xF0)};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    return bytes;
}

CpuMap mapOf(int prgUnits, int mapper)
{
    // No CHR is declared, since CPU addresses concern PRG alone.
    return CpuMap(parseInesHeader(inesImage(prgUnits, 0, mapper)));
}

// "8000-9FFF, A000-BFFF, C000-DFFF 0E, E000-FFFF 0F": each window, with its bank when fixed.
QString layoutText(const CpuMap& map)
{
    QStringList out;
    for (const CpuMap::Window& w : map) {
        // last() is the window's final address, not the one after it, hence 9FFF and not A000. A
        // fixed bank follows as two hexadecimal digits, so bank 14 reads 0E.
        QString text = QStringLiteral("%1-%2").arg(w.start, 0, 16).arg(w.last(), 0, 16).toUpper();
        if (w.fixed())
            text += QStringLiteral(" %1").arg(*w.fixedBank, 2, 16, QLatin1Char('0')).toUpper();
        out << text;
    }
    return out.join(QStringLiteral(", "));
}

}  // namespace

// Bank numbers count from the start of PRG in the mapper's own bank size. In these tables that is
// 8 KiB for MMC3, MMC2 and FME-7, 16 KiB for MMC1, UxROM, MMC4, Camerica and the assumed layout
// past 32 KiB, and 32 KiB for AxROM, Color Dreams and GxROM.
class TestCpuMap : public QObject {
    Q_OBJECT

private slots:
    // A byte of PRG against where the CPU reads it, as text; the text's
    // address, alone or with its bank, leads back to the byte.
    void locations_data()
    {
        QTest::addColumn<int>("prgUnits");
        QTest::addColumn<int>("mapper");
        QTest::addColumn<int>("offset");  // in the file
        QTest::addColumn<QString>("text");  // empty: no address
        const auto row = [](const char* name, int prgUnits, int mapper, int offset, const char* text) {
            QTest::newRow(name) << prgUnits << mapper << offset << QString::fromLatin1(text);
        };
        row("16 KiB: first byte", 1, 0, 0x10, "$8000");
        row("16 KiB: last byte", 1, 0, 0x400F, "$BFFF");
        row("32 KiB: last byte of the first half", 2, 0, 0x400F, "$BFFF");
        row("32 KiB: first byte of the second half", 2, 0, 0x4010, "$C000");
        row("32 KiB: last byte", 2, 0, 0x800F, "$FFFF");
        row("the header", 2, 0, 0xF, "");
        row("past the PRG", 2, 0, 0x8010, "");
        // With more PRG than the CPU can see at once, a mapper without a layout for it is treated
        // as having 16 KiB banks, none of them fixed, and a byte is named by its place in the
        // window at $8000.
        row("128 KiB, mapper 0: bank 00's first byte", 8, 0, 0x10, "$8000 (bank 00)");
        row("128 KiB, mapper 0: bank 00's last byte", 8, 0, 0x400F, "$BFFF (bank 00)");
        row("128 KiB, mapper 0: bank 07's last byte", 8, 0, 0x2000F, "$BFFF (bank 07)");
        row("128 KiB, mapper 5: bank 03", 8, 5, 0x10 + 3 * 0x4000 + 0xCCB, "$8CCB (bank 03)");
        row("CNROM: as NROM", 2, 3, 0x800F, "$FFFF");
        row("CNROM past 32 KiB: assumed", 4, 3, 0xC010, "$8000 (bank 03)");
        row("unknown mapper, 32 KiB: no banks", 2, 5, 0x4010, "$C000");
        row("UxROM: a switchable bank's last byte", 8, 2, 0x1C00F, "$BFFF (bank 06)");
        row("UxROM: the last bank, fixed", 8, 2, 0x1C010, "$C000 (bank 07, fixed)");
        row("MMC1: the last bank, fixed", 8, 1, 0x2000F, "$FFFF (bank 07, fixed)");
        // The fixed bank is the last one of the first 256 KiB, number 15, not the last one of the
        // file. Bank 1F therefore switches and is named at $8000.
        row("MMC1 with 512 KiB: bank 0F fixed", 32, 1, 0x10 + 15 * 0x4000, "$C000 (bank 0F, fixed)");
        row("MMC1 with 512 KiB: the last bank switchable", 32, 1, 0x10 + 31 * 0x4000, "$8000 (bank 1F)");
        row("MMC3: a switchable bank at $8000", 8, 4, 0x10 + 5 * 0x2000 + 0xBD, "$80BD (bank 05)");
        row("MMC3: the second-last bank", 8, 4, 0x10 + 14 * 0x2000 + 0x123, "$C123 (bank 0E, fixed)");
        // 0x1E8CD less the header is 0x1E8BD. Divided by 0x2000 that is bank 15 with 0x8BD left
        // over, and the window of the last bank starts at $E000, so the address is $E8BD.
        row("MMC3: the palette table of a real game", 8, 4, 0x1E8CD, "$E8BD (bank 0F, fixed)");
        row("MMC3 with 32 KiB", 2, 4, 0x10 + 2 * 0x2000, "$C000 (bank 02, fixed)");
        row("AxROM: a 32 KiB bank", 8, 7, 0x10 + 3 * 0x8000 + 0x7FFF, "$FFFF (bank 03)");
        row("MMC2: the third-last bank", 8, 9, 0x10 + 13 * 0x2000, "$A000 (bank 0D, fixed)");
        row("MMC4: the last bank", 8, 10, 0x1C010, "$C000 (bank 07, fixed)");
        row("Color Dreams", 4, 11, 0x8010, "$8000 (bank 01)");
        row("GxROM", 4, 66, 0x1000F, "$FFFF (bank 01)");
        // The same bank is fixed at $C000 on MMC3. Here that window switches, so the byte is named
        // at the first switchable window, $8000.
        row("FME-7: $C000 switches", 8, 69, 0x10 + 14 * 0x2000, "$8000 (bank 0E)");
        row("FME-7: the last bank", 8, 69, 0x1E010, "$E000 (bank 0F, fixed)");
        row("Camerica", 8, 71, 0x1C010, "$C000 (bank 07, fixed)");
        // 48 KiB isn't a whole number of 32 KiB banks, so the assumed 16 KiB banks apply: 0x8000
        // past the header is the start of bank 2.
        row("AxROM with 48 KiB: no layout of the board, assumed", 3, 7, 0x8010, "$8000 (bank 02)");
    }
    void locations()
    {
        QFETCH(int, prgUnits);
        QFETCH(int, mapper);
        QFETCH(int, offset);
        QFETCH(QString, text);
        const CpuMap map = mapOf(prgUnits, mapper);
        const std::optional<CpuLocation> cpu = map.toCpu(offset);
        QCOMPARE(cpu ? cpuLocationText(*cpu) : QString(), text);
        // A missing location was compared as an empty text above, and there is no way back to test
        // for it.
        if (!cpu)
            return;
        if (cpu->bank)
            QCOMPARE(map.toOffset(*cpu->bank, cpu->address), std::optional<std::int32_t>(offset));
        // An address alone identifies the byte when nothing switches at that place. For a
        // switchable bank such as 03 at $8CCB it would fit the other banks just as well.
        if (!cpu->bank || cpu->fixed)
            QCOMPARE(map.toOffset(cpu->address), std::optional<std::int32_t>(offset));
    }

    // Each mapper's usual layout, and each window's first and last byte both ways.
    void layouts_data()
    {
        QTest::addColumn<int>("prgUnits");
        QTest::addColumn<int>("mapper");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("assumed");
        const auto row = [](const char* name, int prgUnits, int mapper, const char* layout, bool assumed) {
            QTest::newRow(name) << prgUnits << mapper << QString::fromLatin1(layout) << assumed;
        };
        row("NROM", 2, 0, "8000-FFFF", false);
        row("MMC1", 8, 1, "8000-BFFF, C000-FFFF 07", false);
        row("MMC1, 512 KiB", 32, 1, "8000-BFFF, C000-FFFF 0F", false);
        row("UxROM", 8, 2, "8000-BFFF, C000-FFFF 07", false);
        row("CNROM", 1, 3, "8000-FFFF", false);
        row("MMC3", 8, 4, "8000-9FFF, A000-BFFF, C000-DFFF 0E, E000-FFFF 0F", false);
        row("AxROM", 8, 7, "8000-FFFF", false);
        row("MMC2", 8, 9, "8000-9FFF, A000-BFFF 0D, C000-DFFF 0E, E000-FFFF 0F", false);
        // The three fixed windows want the third-last, second-last and last bank, but 16 KiB hold
        // just two banks of 8 KiB. Counted modulo 2 that gives 1, 0 and 1, so bank 01 shows up in
        // two windows.
        row("MMC2 with 16 KiB: the banks wrap", 1, 9, "8000-9FFF, A000-BFFF 01, C000-DFFF 00, E000-FFFF 01", false);
        row("MMC4", 8, 10, "8000-BFFF, C000-FFFF 07", false);
        row("Color Dreams", 8, 11, "8000-FFFF", false);
        row("GxROM", 8, 66, "8000-FFFF", false);
        row("FME-7", 8, 69, "8000-9FFF, A000-BFFF, C000-DFFF, E000-FFFF 0F", false);
        row("Camerica", 8, 71, "8000-BFFF, C000-FFFF 07", false);
        row("NROM past 32 KiB", 4, 0, "8000-BFFF, C000-FFFF", true);
        row("an unknown mapper", 8, 5, "8000-BFFF, C000-FFFF", true);
        // The flag tells whether the layout of the mapper is known, not whether banks exist: it's
        // set here although 16 KiB leave nothing to switch.
        row("an unknown mapper, 16 KiB", 1, 5, "8000-FFFF", true);
    }
    void layouts()
    {
        QFETCH(int, prgUnits);
        QFETCH(int, mapper);
        QFETCH(QString, layout);
        QFETCH(bool, assumed);
        const CpuMap map = mapOf(prgUnits, mapper);
        QCOMPARE(layoutText(map), layout);
        QCOMPARE(map.assumed(), assumed);
        for (const CpuMap::Window& w : map)
            for (const std::uint32_t address : {w.start, w.last()}) {
                if (!map.hasBanks()) {
                    // PRG smaller than the 32 KiB window repeats in it. With one unit, $FFFF is
                    // 0x7FFF past the start, which modulo 0x4000 leaves 0x3FFF, so the offset is
                    // 0x400F, the same byte as at $BFFF.
                    const std::int32_t offset = 16 + std::int32_t(address - CpuWindowStart) % (prgUnits * 0x4000);
                    QCOMPARE(map.toOffset(address), std::optional<std::int32_t>(offset));
                    continue;
                }
                const std::int32_t within = std::int32_t(address - w.start);
                if (w.fixed()) {
                    // For the window at $E000 of MMC3 with 128 KiB the last address gives 16 + 15
                    // * 0x2000 + 0x1FFF = 0x2000F, the final byte of PRG.
                    const std::int32_t offset = 16 + *w.fixedBank * std::int32_t(map.bankSize()) + within;
                    QCOMPARE(map.toOffset(address), std::optional<std::int32_t>(offset));
                    QCOMPARE(map.toOffset(*w.fixedBank, address), std::optional<std::int32_t>(offset));
                    // Another bank is not there.
                    QCOMPARE(map.toOffset((*w.fixedBank + 1) % map.bankCount(), address).has_value(),
                             map.bankCount() == 1);
                    const CpuLocation back = *map.toCpu(offset);
                    QVERIFY(back.fixed && back.bank == w.fixedBank);
                    // Banks are compared and not addresses, because a bank shown in two windows is
                    // named at one of them. In the 16 KiB MMC2 row a byte found through $E000 may
                    // come back in the window at $A000, which also holds bank 01.
                    QCOMPARE(map.windowAt(back.address)->fixedBank, w.fixedBank);
                } else {
                    QVERIFY(!map.toOffset(address));
                    const std::int32_t last = map.bankCount() - 1;
                    // A switchable window has to accept the whole range of banks, up to the last
                    // one, even if that bank is also fixed in another window. On MMC3 bank 0F is
                    // reached at $8000 too, although toCpu() names it at $E000.
                    QCOMPARE(map.toOffset(0, address), std::optional<std::int32_t>(16 + within));
                    QCOMPARE(map.toOffset(last, address),
                             std::optional<std::int32_t>(16 + last * std::int32_t(map.bankSize()) + within));
                    QVERIFY(!map.toOffset(last + 1, address));
                }
            }
    }

    // The CHR bank of a byte, counted in the mapper's CHR bank size.
    void chrBanks_data()
    {
        QTest::addColumn<int>("mapper");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("bank");  // -1: none
        // CHR follows 8 units of PRG, so it starts at 0x20010; the 16 CHR units built by the test
        // take up 0x20000 bytes. A bank number is the distance from that start divided by the
        // mapper's CHR bank size.
        const int chr = 16 + 8 * 0x4000;
        QTest::newRow("the last PRG byte") << 4 << chr - 1 << -1;
        QTest::newRow("NROM: 8 KiB") << 0 << chr + 0x2000 << 1;
        QTest::newRow("MMC1: 4 KiB") << 1 << chr + 0x2000 << 2;
        QTest::newRow("MMC3: 1 KiB") << 4 << chr + 0x0C00 << 3;
        // 0x1FFFF divided by 0x400 is 0x7F, the last of 128 banks of 1 KiB.
        QTest::newRow("MMC3: the last byte") << 4 << chr + 0x20000 - 1 << 0x7F;
        QTest::newRow("MMC2: 4 KiB") << 9 << chr + 0x1000 << 1;
        QTest::newRow("MMC4: 4 KiB") << 10 << chr + 0x1000 << 1;
        QTest::newRow("GxROM: 8 KiB") << 66 << chr + 0x1FFF << 0;
        QTest::newRow("FME-7: 1 KiB") << 69 << chr + 0x400 << 1;
        QTest::newRow("others: 8 KiB") << 5 << chr + 0x4000 << 2;
        QTest::newRow("past the CHR") << 4 << chr + 0x20000 << -1;
    }
    void chrBanks()
    {
        QFETCH(int, mapper);
        QFETCH(int, offset);
        QFETCH(int, bank);
        std::vector<std::uint8_t> bytes = inesImage(8, 16, mapper);
        // Without it the offset of the "past the CHR" row would lie outside the file; with it the
        // byte exists and still may not get a bank.
        bytes.push_back(0);  // an extra byte, outside CHR
        QCOMPARE(chrBankOf(parseInesHeader(bytes), offset).value_or(-1), bank);
    }

    // Every byte of PRG there and back, and every address of $8000-$FFFF in every bank back and there.
    void roundTrips_data()
    {
        QTest::addColumn<int>("prgUnits");
        QTest::addColumn<int>("mapper");
        QTest::newRow("NROM-128") << 1 << 0;
        QTest::newRow("NROM-256") << 2 << 0;
        QTest::newRow("128 KiB, mapper 0") << 8 << 0;
        QTest::newRow("256 KiB, mapper 5") << 16 << 5;
        QTest::newRow("MMC1, 512 KiB") << 32 << 1;
        QTest::newRow("UxROM") << 8 << 2;
        QTest::newRow("CNROM") << 2 << 3;
        QTest::newRow("MMC3") << 8 << 4;
        QTest::newRow("AxROM") << 8 << 7;
        QTest::newRow("MMC2") << 8 << 9;
        QTest::newRow("MMC2, 16 KiB") << 1 << 9;
        QTest::newRow("MMC4") << 8 << 10;
        QTest::newRow("Color Dreams") << 4 << 11;
        QTest::newRow("GxROM") << 4 << 66;
        QTest::newRow("FME-7") << 8 << 69;
        QTest::newRow("Camerica") << 8 << 71;
    }
    void roundTrips()
    {
        QFETCH(int, prgUnits);
        QFETCH(int, mapper);
        const CpuMap map = mapOf(prgUnits, mapper);
        const std::int32_t prgEnd = 16 + prgUnits * std::int32_t(PrgUnit);
        for (std::int32_t offset = 16; offset < prgEnd; ++offset) {
            const std::optional<CpuLocation> cpu = map.toCpu(offset);
            QVERIFY(cpu && cpu->address >= CpuWindowStart && cpu->address < CpuWindowEnd);
            const std::optional<std::int32_t> back =
                cpu->bank ? map.toOffset(*cpu->bank, cpu->address) : map.toOffset(cpu->address);
            // An empty result also differs from the offset. The check is written out so that a
            // failure names the byte and the location it was given.
            if (back != offset)
                QFAIL(qPrintable(QStringLiteral("0x%1 leads to %2").arg(offset, 0, 16).arg(cpuLocationText(*cpu))));
        }
        // A map without banks is walked once, with bank 0 standing in for the number it doesn't
        // have; value_or() below then compares 0 with 0.
        const std::int32_t banks = map.hasBanks() ? map.bankCount() : 1;
        for (std::int32_t bank = 0; bank < banks; ++bank)
            for (std::uint32_t address = CpuWindowStart; address < CpuWindowEnd; ++address) {
                const std::optional<std::int32_t> offset =
                    map.hasBanks() ? map.toOffset(bank, address) : map.toOffset(address);
                // Most likely a fixed window asked for a bank other than its own, which has no
                // offset.
                if (!offset)
                    continue;
                QVERIFY(*offset >= 16 && *offset < prgEnd);
                const std::optional<CpuLocation> cpu = map.toCpu(*offset);
                // A byte read at two addresses names the first; the other shows the same byte.
                QCOMPARE(cpu->bank.value_or(bank), bank);
                // Addresses are compared by their place within the bank, or within the whole PRG
                // if there are no banks. Bank 0F of MMC3 read at $8000 is named $E000, and both
                // are 0 modulo 0x2000; with 16 KiB and no banks $C000 is named $8000, both 0
                // modulo 0x4000.
                QCOMPARE(cpu->address % std::uint32_t(map.hasBanks() ? map.bankSize() : prgUnits * PrgUnit),
                         address % std::uint32_t(map.hasBanks() ? map.bankSize() : prgUnits * PrgUnit));
            }
    }

    // No valid header, or no PRG size: no byte has an address.
    void noAddresses()
    {
        std::vector<std::uint8_t> bytes = inesImage(2, 1, 0);
        // Byte 4 holds the number of PRG units. The signature is still valid at this point, so the
        // first map tests a missing size alone.
        bytes[4] = 0;
        const CpuMap zero(parseInesHeader(bytes));
        QVERIFY(!zero.hasAddresses());
        QVERIFY(!zero.toCpu(0x10));
        QVERIFY(!zero.toOffset(0x8000));
        // Breaks the NES signature, after which the header no longer counts as valid.
        bytes[0] = 'M';
        const CpuMap none(parseInesHeader(bytes));
        QVERIFY(!none.hasAddresses());
        QVERIFY(!none.toOffset(0, 0x8000));
    }
};

// These tests use no window, so a QCoreApplication is enough and they run without a display.
QTEST_GUILESS_MAIN(TestCpuMap)
#include "tst_cpumap.moc"
