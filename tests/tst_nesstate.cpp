/*
 * Builds NES save states in memory and checks that the PPU's palette, sprite memory, nametables
 * and registers are read back from them, or that a broken state is refused. Small helpers make
 * chunks, state() nests them into a complete file, and expectedPpu() spells out the values a good
 * file must yield. locateNesState() is tied to readNesState() by writing at the offsets it returns
 * and reading again. The last test covers raw screen pixels, first one at a time and then as a
 * full frame.
 */
#include "nesstate.h"

#include <QByteArray>
#include <QTest>

#include <optional>

namespace {

// Least significant byte first, the order of the chunk lengths: 0x7FFFFFFF becomes FF FF FF 7F.
QByteArray u32(std::uint32_t v)
{
    QByteArray b;
    for (int k = 0; k < 4; ++k)
        b.append(char((v >> (8 * k)) & 0xFF));
    return b;
}

// The parameter type demands four characters plus the terminator, so a three-letter id must spell
// out its padding zero. The length counts the payload alone, without the eight header bytes.
QByteArray chunk(const char (&id)[5], const QByteArray& payload)
{
    return QByteArray(id, 4) + u32(std::uint32_t(payload.size())) + payload;
}

// Bytes of a given size whose byte k is seed + k.
QByteArray counting(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int k = 0; k < size; ++k)
        b[k] = char(seed + k);
    return b;
}

// The flag counts towards the chunk's length: a palette of 32 bytes makes a payload of 33.
QByteArray flagged(int size, int seed, char flag = 0)
{
    return QByteArray(1, flag) + counting(size, seed);
}

const QByteArray Pal = chunk("PAL\0", flagged(32, 0x40));
// Seed 1 makes the last of the 256 bytes wrap to 0; expectedPpu() wraps alike through its cast.
const QByteArray Oam = chunk("OAM\0", flagged(256, 1));
// The explicit size keeps the zero bytes, at which a plain literal would end.
const QByteArray Reg = chunk("REG\0", QByteArray("\x88\x1E\x00\x00\x00", 5));
const QByteArray Nmt = chunk("NMT\0", flagged(2048, 7));
const QByteArray Frm = chunk("FRM\0", QByteArray(1, '\0'));

// The default neighbour holds a REG chunk of its own, starting 00 01. A reader that looked for REG
// without regard to nesting would take those bytes instead of the PPU's 88 1E.
QByteArray state(const QByteArray& ppu, const QByteArray& before = chunk("CPU\0", chunk("REG\0", counting(7, 0))))
{
    return chunk("NST\x1A", chunk("NFO\0", counting(8, 0)) + before + chunk("PPU\0", ppu) + chunk("IMG\0", counting(40, 3)));
}

NesPpuState expectedPpu()
{
    NesPpuState p;
    for (int k = 0; k < 32; ++k)
        p.palette[std::size_t(k)] = std::uint8_t(0x40 + k);
    for (int k = 0; k < 256; ++k)
        p.oam[std::size_t(k)] = std::uint8_t(1 + k);
    for (int k = 0; k < 2048; ++k)
        p.nametables[std::size_t(k)] = std::uint8_t(7 + k);
    p.ppuCtrl = 0x88;
    p.ppuMask = 0x1E;
    return p;
}

// The span owns nothing, so the array must outlive it and stay unchanged in size while it is used.
std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

}  // namespace

class TestNesState : public QObject {
    Q_OBJECT
private slots:
    void readState_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        const QByteArray whole = Reg + Pal + Oam + Nmt + Frm;
        QTest::newRow("as the engine writes it") << state(whole) << true;
        QTest::newRow("parts in another order") << state(Nmt + Frm + Oam + Pal + Reg) << true;
        QTest::newRow("REG of two bytes") << state(chunk("REG\0", "\x88\x1E") + Pal + Oam + Nmt) << true;
        QTest::newRow("bytes after the state") << state(whole) + counting(9, 0) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("header cut short") << QByteArray("NST\x1A\x10", 5) << false;
        QTest::newRow("not a state") << QByteArray("NSX\x1A") + state(whole).mid(4) << false;
        QTest::newRow("state longer than its bytes") << state(whole).chopped(1) << false;
        QTest::newRow("a palette stored compressed") << state(Reg + chunk("PAL\0", flagged(32, 0x40, 1)) + Oam + Nmt)
                                                     << false;
        QTest::newRow("a palette of 31 bytes") << state(Reg + chunk("PAL\0", flagged(31, 0x40)) + Oam + Nmt) << false;
        QTest::newRow("a palette of 33 bytes") << state(Reg + chunk("PAL\0", flagged(33, 0x40)) + Oam + Nmt) << false;
        QTest::newRow("no nametables") << state(Reg + Pal + Oam) << false;
        QTest::newRow("no registers") << state(Pal + Oam + Nmt) << false;
        QTest::newRow("REG of one byte") << state(chunk("REG\0", "\x88") + Pal + Oam + Nmt) << false;
        QTest::newRow("no PPU") << chunk("NST\x1A", chunk("CPU\0", whole)) << false;
        // The same parts are all present, but as siblings of a PPU chunk that holds just FRM.
        QTest::newRow("the parts outside the PPU") << state(Frm, whole) << false;
        // A chunk whose length runs past the PPU's end hides the ones after it.
        QTest::newRow("a part running past the PPU")
            << state(Reg + QByteArray("XYZ\0", 4) + u32(0x7FFFFFFF) + Pal + Oam + Nmt) << false;
        // The parts come to 2385 bytes, well short of the 5000 claimed.
        QTest::newRow("PPU length past the state") << chunk("NST\x1A", QByteArray("PPU\0", 4) + u32(5000) + whole)
                                                   << false;
    }

    void readState()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        const std::optional<NesPpuState> ppu = readNesState(bytesOf(bytes));
        // A mismatch returns from the test here, so the dereference below never meets an empty
        // optional.
        QCOMPARE(ppu.has_value(), read);
        if (read)
            QVERIFY(*ppu == expectedPpu());
    }

    // The layout names the bytes themselves, so a palette written there is read back.
    void layoutPointsIntoTheState()
    {
        QByteArray bytes = state(Reg + Pal + Oam + Nmt);
        const std::optional<NesStateLayout> layout = locateNesState(bytesOf(bytes));
        QVERIFY(layout.has_value());
        // The palette offset counts from the start of the file and lies past the flag byte. Here
        // the headers and chunks before it put the flag at 76 and the colours at 77 to 108, so
        // this writes byte 108.
        bytes[qsizetype(layout->palette + 31)] = char(0x2A);
        bytes[qsizetype(layout->registers + 1)] = char(0x1F);
        const std::optional<NesPpuState> ppu = readNesState(bytesOf(bytes));
        QVERIFY(ppu.has_value());
        QCOMPARE(ppu->palette[31], std::uint8_t(0x2A));
        QCOMPARE(ppu->palette[30], std::uint8_t(0x40 + 30));
        QCOMPARE(ppu->ppuMask, std::uint8_t(0x1F));
    }

    // Red carries the hue in steps of 0x11, green the luma in steps of 0x55, and blue the emphasis
    // as sevenths of 255. Thus 0x665500 is hue 6, luma 1, colour 0x16, and emphasis 3 is 0x6D.
    // Values between steps must give no colour.
    void rawPixel_data()
    {
        QTest::addColumn<std::uint32_t>("xrgb");
        QTest::addColumn<int>("color");  // -1: no colour
        QTest::addColumn<int>("emphasis");
        QTest::newRow("grey 00") << 0x000000u << 0x00 << 0;
        QTest::newRow("black 0F") << 0xFF0000u << 0x0F << 0;
        QTest::newRow("3D: hue 13, luma 3") << 0xDDFF00u << 0x3D << 0;
        QTest::newRow("16: hue 6, luma 1") << 0x665500u << 0x16 << 0;
        QTest::newRow("2A") << 0xAAAA00u << 0x2A << 0;
        QTest::newRow("the top byte does not count") << 0xFFDDFF00u << 0x3D << 0;
        QTest::newRow("emphasis 1") << 0x000024u << 0x00 << 1;
        QTest::newRow("emphasis 3") << 0x11006Du << 0x01 << 3;
        QTest::newRow("emphasis 7") << 0xFF00FFu << 0x0F << 7;
        QTest::newRow("red between hues") << 0x100000u << -1 << 0;
        QTest::newRow("green between lumas") << 0x005400u << -1 << 0;
        QTest::newRow("blue between emphases") << 0x000025u << -1 << 0;
        QTest::newRow("all three at full: 3F, emphasis 7") << 0xFFFFFFu << 0x3F << 7;
        QTest::newRow("an orange of a colour picture") << 0xFF7F00u << -1 << 0;
    }

    void rawPixel()
    {
        QFETCH(std::uint32_t, xrgb);
        QFETCH(int, color);
        QFETCH(int, emphasis);
        const std::optional<RawNesPixel> pixel = decodeRawPixel(xrgb);
        QCOMPARE(pixel.has_value(), color >= 0);
        if (pixel) {
            QCOMPARE(int(pixel->color), color);
            QCOMPARE(int(pixel->emphasis), emphasis);
        }
        std::array<std::uint32_t, NesScreenPixels> raw{};
        raw.fill(0xFF0000u);
        // The pixel under test goes last among pixels of colour 0F, so the frame must be decoded
        // to its end, and an undecodable pixel must be marked without spoiling the first.
        raw[NesScreenPixels - 1] = xrgb;
        std::array<std::uint8_t, NesScreenPixels> colors{};
        decodeRawFrame(raw, colors);
        QCOMPARE(int(colors[0]), 0x0F);
        QCOMPARE(int(colors[NesScreenPixels - 1]), color >= 0 ? color : int(NoNesColor));
    }
};

QTEST_APPLESS_MAIN(TestNesState)
#include "tst_nesstate.moc"
