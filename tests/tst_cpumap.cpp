#include "cpumap.h"
#include "ines.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

// An iNES file: the header's PRG units, CHR units and mapper, the rest 0.
std::vector<std::uint8_t> inesImage(int prgUnits, int chrUnits, int mapper)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(16 + prgUnits * PrgUnit + chrUnits * ChrUnit));
    const std::uint8_t head[] = {'N', 'E', 'S', 0x1A, std::uint8_t(prgUnits), std::uint8_t(chrUnits),
                                 std::uint8_t((mapper & 0x0F) << 4), std::uint8_t(mapper & 0xF0)};
    std::copy(std::begin(head), std::end(head), bytes.begin());
    return bytes;
}

CpuMap mapOf(int prgUnits, int mapper)
{
    return CpuMap(parseInesHeader(inesImage(prgUnits, 0, mapper)));
}

}  // namespace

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
        row("128 KiB, mapper 0: bank 00's first byte", 8, 0, 0x10, "$8000 (bank 00)");
        row("128 KiB, mapper 0: bank 00's last byte", 8, 0, 0x400F, "$BFFF (bank 00)");
        row("128 KiB, mapper 0: bank 07's last byte", 8, 0, 0x2000F, "$BFFF (bank 07)");
        row("128 KiB, mapper 5: bank 03", 8, 5, 0x10 + 3 * 0x4000 + 0xCCB, "$8CCB (bank 03)");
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
        if (!cpu)
            return;
        if (cpu->bank)
            QCOMPARE(map.toOffset(*cpu->bank, cpu->address), std::optional<std::int32_t>(offset));
        if (!cpu->bank || cpu->fixed)
            QCOMPARE(map.toOffset(cpu->address), std::optional<std::int32_t>(offset));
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
            if (back != offset)
                QFAIL(qPrintable(QStringLiteral("0x%1 leads to %2").arg(offset, 0, 16).arg(cpuLocationText(*cpu))));
        }
        const std::int32_t banks = map.hasBanks() ? map.bankCount() : 1;
        for (std::int32_t bank = 0; bank < banks; ++bank)
            for (std::uint32_t address = CpuWindowStart; address < CpuWindowEnd; ++address) {
                const std::optional<std::int32_t> offset =
                    map.hasBanks() ? map.toOffset(bank, address) : map.toOffset(address);
                if (!offset)
                    continue;
                QVERIFY(*offset >= 16 && *offset < prgEnd);
                const std::optional<CpuLocation> cpu = map.toCpu(*offset);
                // A byte read at two addresses names the first; the other shows the same byte.
                QCOMPARE(cpu->bank.value_or(bank), bank);
                QCOMPARE(cpu->address % std::uint32_t(map.hasBanks() ? map.bankSize() : prgUnits * PrgUnit),
                         address % std::uint32_t(map.hasBanks() ? map.bankSize() : prgUnits * PrgUnit));
            }
    }

    // No valid header, or no PRG size: no byte has an address.
    void noAddresses()
    {
        std::vector<std::uint8_t> bytes = inesImage(2, 1, 0);
        bytes[4] = 0;
        const CpuMap zero(parseInesHeader(bytes));
        QVERIFY(!zero.hasAddresses());
        QVERIFY(!zero.toCpu(0x10));
        QVERIFY(!zero.toOffset(0x8000));
        bytes[0] = 'M';
        const CpuMap none(parseInesHeader(bytes));
        QVERIFY(!none.hasAddresses());
        QVERIFY(!none.toOffset(0, 0x8000));
    }
};

QTEST_GUILESS_MAIN(TestCpuMap)
#include "tst_cpumap.moc"
