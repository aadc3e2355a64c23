#include "entryprobe.h"
#include "nescore.h"
#include "nesengine.h"
#include "nesroms.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace {

// Writes its palette and a screen of columns of tiles 0-3 (backdrop, colours
// 1, 2 and 3), background palette 0 above line 128, palette 1 below; then
// turns the background on in the next vertical blank and runs frameCode.
QByteArray buildTileColumnsRom(const QTemporaryDir& folder, const QString& name, const QByteArray& frameCode)
{
    return nesroms::buildRom(folder, name, R"(
    bit $2002
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #0
palette:
    lda table, x
    sta $2007
    inx
    cpx #32
    bne palette
    lda #$20
    sta $2006
    lda #$00
    sta $2006
    ldy #240
tiles:
    ldx #0
tile:
    stx $2007
    inx
    cpx #4
    bne tile
    dey
    bne tiles
    ldx #32
    lda #$00
upper:
    sta $2007
    dex
    bne upper
    ldx #32
    lda #$55
lower:
    sta $2007
    dex
    bne lower
)" + frameCode + R"(
table:
    .byte $0F, $16, $2A, $12, $01, $27, $38, $12, $02, $03, $04, $05, $06, $07, $08, $09
    .byte $0F, $19, $1A, $1B, $01, $1C, $21, $22, $02, $23, $24, $25, $06, $26, $28, $29
.segment "CHARS"
    .res 16, $00
    .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $00, $00, $00, $00
    .byte $00, $00, $00, $00, $00, $00, $00, $00, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
    .res 16, $FF
.segment "CODE"
)");
}

// In every vertical blank writes the backdrop and colours 1-3 of background
// palette 1 again ($3F07 the same colour as $3F03).
QByteArray buildPaletteWriterRom(const QTemporaryDir& folder)
{
    return buildTileColumnsRom(folder, QStringLiteral("writer"), R"(
frame:
    bit $2002
    bpl frame
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    lda #$0F
    sta $2007
    lda #$3F
    sta $2006
    lda #$05
    sta $2006
    lda #$27
    sta $2007
    lda #$38
    sta $2007
    lda #$12
    sta $2007
    lda #0
    sta $2000
    sta $2005
    sta $2005
    lda #$0A
    sta $2001
    jmp frame
)");
}

// Turns greyscale on with the background once, and then writes nothing.
QByteArray buildGreyRom(const QTemporaryDir& folder)
{
    return buildTileColumnsRom(folder, QStringLiteral("grey"), R"(
wait:
    bit $2002
    bpl wait
    lda #0
    sta $2000
    sta $2005
    sta $2005
    lda #$0B
    sta $2001
idle:
    jmp idle
)");
}

// A palette for the colour rule: $3F06 and $3F09 alone hold their colours,
// $3F05 and $3F07 share one, the rest are black.
NesPalette capturedPalette()
{
    NesPalette p{};
    p.fill(0x0F);
    p[6] = 0x16;
    p[9] = 0x27;
    p[5] = 0x12;
    p[7] = 0x12;
    return p;
}

}  // namespace

class TestEntryProbe : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        hello_ = nesroms::buildHello(dir_);
        writer_ = buildPaletteWriterRom(dir_);
        grey_ = buildGreyRom(dir_);
    }

    // Every cell has a colour of its own in each probe, a different one in
    // each, of different brightness; mirrors equal; no grey step used.
    void probeColors()
    {
        const NesPalette probes[2] = {::probeColors(0), ::probeColors(1)};
        for (const NesPalette& p : probes) {
            std::set<std::uint8_t> distinct;
            for (int entry = 0; entry < 32; ++entry) {
                QCOMPARE(p[std::size_t(entry)], p[std::size_t(paletteCell(entry))]);
                if (paletteCell(entry) == entry)
                    distinct.insert(p[std::size_t(entry)]);
                QVERIFY(p[std::size_t(entry)] < 0x40);
                QVERIFY(p[std::size_t(entry)] % 16 != 0);
            }
            QCOMPARE(distinct.size(), std::size_t(28));
        }
        for (int entry = 0; entry < 32; ++entry)
            QVERIFY((probes[0][std::size_t(entry)] & 0x30) != (probes[1][std::size_t(entry)] & 0x30));
        QCOMPARE(paletteCell(0x10), 0x00);
        QCOMPARE(paletteCell(0x1C), 0x0C);
        QCOMPARE(paletteCell(0x1D), 0x1D);
        QCOMPARE(paletteCell(0x04), 0x04);
    }

    void setProbeWritesThePalette()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(hello_);
        NesCore core;
        QCOMPARE(core.start(hello_), NesStart::Started);
        for (int k = 0; k < 10; ++k)
            core.runFrame(0);
        std::vector<std::uint8_t> state = core.saveState();
        const std::size_t mask = locateNesState(state)->registers + 1;
        state[mask] |= 0x01;
        QVERIFY(setProbe(state, ::probeColors(1)));
        const std::optional<NesPpuState> ppu = readNesState(state);
        QCOMPARE(ppu->palette, ::probeColors(1));
        QCOMPARE(ppu->ppuMask & 0x01, 0);
        QVERIFY(ppu->ppuMask & 0x08);
        std::vector<std::uint8_t> broken(16, 0);
        QVERIFY(!setProbe(broken, ::probeColors(0)));
        QCOMPARE(broken, std::vector<std::uint8_t>(16, 0));
    }

    // One pixel as the two runs and the capture show it, with the cell the
    // game wrote during the frame (its probe colour lost), if any.
    void combine_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("captured");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("entry");
        const NesPalette p0 = ::probeColors(0);
        const NesPalette p1 = ::probeColors(1);
        const auto row = [&](const char* name, int first, int second, int captured, int written, int entry) {
            QTest::newRow(name) << first << second << captured << written << entry;
        };
        const int none = NoPaletteEntry;
        row("background colour", p0[6], p1[6], 0x16, -1, 6);
        row("backdrop", p0[0], p1[0], 0x0F, -1, 0);
        row("sprite colour", p0[0x1B], p1[0x1B], 0x0F, -1, 0x1B);
        row("sprite backdrop is the background's", p0[0x14], p1[0x14], 0x0F, -1, 4);
        row("the runs name two cells", p0[6], p1[9], 0x16, -1, none);
        row("a colour of no cell", 0x3E, p1[6], 0x16, -1, none);
        row("not a NES colour", NoNesColor, NoNesColor, NoNesColor, -1, none);
        row("drawn before the game wrote its cell, colour held once", p0[6], p1[6], 0x16, 6, 6);
        row("drawn before the game wrote its cell, colour held twice", p0[7], p1[7], 0x12, 7, none);
        row("drawn before the game wrote its cell, colour held by none", p0[6], p1[6], 0x30, 6, none);
        row("a colour the game wrote, held once", 0x27, 0x27, 0x27, 9, 9);
        row("a colour the game wrote, held twice", 0x12, 0x12, 0x12, 5, none);
        row("a colour the game wrote, held by none", 0x3A, 0x3A, 0x3A, 5, none);
        row("the same in both runs but not the capture", 0x27, 0x27, 0x16, 9, none);
        row("greyscale again", p0[6] & 0x30, p1[6] & 0x30, 0x10, -1, none);
    }

    void combine()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, captured);
        QFETCH(int, written);
        QFETCH(int, entry);
        ProbeRun runs[2];
        runs[0].paletteAfter = ::probeColors(0);
        runs[1].paletteAfter = ::probeColors(1);
        // The rest of the screen: the backdrop.
        runs[0].colors.fill(runs[0].paletteAfter[0]);
        runs[1].colors.fill(runs[1].paletteAfter[0]);
        std::array<std::uint8_t, NesScreenPixels> capturedColors{};
        capturedColors.fill(0x0F);
        const std::size_t at = 200 * NesScreenWidth + 77;
        runs[0].colors[at] = std::uint8_t(first);
        runs[1].colors[at] = std::uint8_t(second);
        capturedColors[at] = std::uint8_t(captured);
        if (written >= 0) {
            for (ProbeRun& run : runs)
                run.paletteAfter[std::size_t(written)] = capturedPalette()[std::size_t(written)];
        }
        const NesEntryMap map = combineProbes(runs[0], runs[1], capturedColors, capturedPalette());
        QCOMPARE(int(map.at(77, 200)), entry);
        QCOMPARE(int(map.at(0, 0)), 0);
        QCOMPARE(map.probedCells, written >= 0 ? 0xEEEEFFFFu & ~(1u << written) : 0xEEEEFFFFu);
        QCOMPARE(map.probed(written >= 0 ? written : 0), written < 0);
    }

    // A cell counts as probed only when both runs left it its probe colour.
    void probedInBothRuns()
    {
        ProbeRun runs[2];
        runs[0].paletteAfter = ::probeColors(0);
        runs[1].paletteAfter = ::probeColors(1);
        runs[0].paletteAfter[0x1E] = 0x0F;
        runs[1].paletteAfter[0x18] = 0x0F;  // the mirror of $3F08 only
        std::array<std::uint8_t, NesScreenPixels> capturedColors{};
        const NesEntryMap map = combineProbes(runs[0], runs[1], capturedColors, capturedPalette());
        QVERIFY(!map.probed(0x1E));
        QVERIFY(!map.probed(0x08));
        QVERIFY(!map.probed(0x18));
        QVERIFY(map.probed(0x1D));
        QVERIFY(map.probed(0x10));
    }

    // The text stands in colour 3 of background palette 0 on the backdrop:
    // though $3F04, $3F08 and $3F0C hold the backdrop's black too, the probe
    // tells them apart. The capture carries it, and the game goes on as it would have.
    void helloMapped()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(hello_);
        NesEngine engine;
        QCOMPARE(engine.start(hello_), NesStart::Started);
        engine.runFrames(20);
        const std::optional<NesCapture> c = engine.capture();
        QVERIFY(c.has_value());
        const NesPalette& palette = c->frame.ppu.palette;
        QCOMPARE(palette[3], std::uint8_t(0x3D));
        QCOMPARE(palette[0], palette[4]);
        int text = 0;
        for (int k = 0; k < NesScreenPixels; ++k) {
            const std::uint8_t color = c->frame.colors[std::size_t(k)];
            const std::uint8_t expected = color == 0x3D ? 3 : 0;
            if (color == 0x3D)
                ++text;
            if (c->entries.entries[std::size_t(k)] != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 (colour %3): entry %4")
                                     .arg(k % NesScreenWidth)
                                     .arg(k / NesScreenWidth)
                                     .arg(color, 2, 16, QLatin1Char('0'))
                                     .arg(c->entries.entries[std::size_t(k)])));
        }
        QVERIFY(text > 100);
        QCOMPARE(c->entries.probedCells, 0xEEEEFFFFu);

        engine.runFrames(1);
        const std::shared_ptr<const NesFrame> next = engine.frame();
        QCOMPARE(next->ppu, c->frame.ppu);
        QVERIFY(next->colors == c->frame.colors);
    }

    // The writer's cells refuse the probe; their pixels get the one cell that
    // holds their colour, none where two do. The core goes on from where it was.
    void paletteWrittenEveryFrame()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(writer_);
        NesFrame frame;
        bool kept = false;
        const NesEntryMap map = probeAfterTenFrames(writer_, frame, kept);
        QVERIFY(kept);
        QCOMPARE(frame.colors[8], std::uint8_t(0x16));
        QCOMPARE(frame.colors[200 * NesScreenWidth + 8], std::uint8_t(0x27));
        for (int entry : {0, 5, 6, 7})
            QVERIFY2(!map.probed(entry), qPrintable(QString::number(entry)));
        for (int entry : {1, 2, 3, 4, 8, 0x11, 0x1F})
            QVERIFY2(map.probed(entry), qPrintable(QString::number(entry)));
        compareScreen(map, [](int x, int y) -> std::uint8_t {
            const int color = (x / 8) % 4;
            if (color == 0)
                return 0;
            if (y < 128)
                return std::uint8_t(color);
            return color == 3 ? NoPaletteEntry : std::uint8_t(4 + color);  // $3F07 holds $3F03's colour
        });
    }

    // Greyscale, left on in the state, is off for the probes: every pixel is known.
    void greyscaleCleared()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(grey_);
        NesFrame frame;
        bool kept = false;
        const NesEntryMap map = probeAfterTenFrames(grey_, frame, kept);
        QVERIFY(kept);
        QCOMPARE(frame.colors[8], std::uint8_t(0x10));
        QVERIFY(frame.ppu.ppuMask & 0x01);
        QCOMPARE(map.probedCells, 0xEEEEFFFFu);
        compareScreen(map, [](int x, int y) -> std::uint8_t {
            const int color = (x / 8) % 4;
            return std::uint8_t(color == 0 ? 0 : (y < 128 ? 0 : 4) + color);
        });
    }

    // Without a game running nothing can be run again: the colour rule alone.
    void noGameColorRule()
    {
        NesCore core;
        NesFrame frame;
        frame.ppu.palette = capturedPalette();
        frame.colors.fill(0x27);
        frame.colors[1] = 0x12;
        frame.colors[2] = 0x0F;
        const NesEntryMap map = probeEntries(core, {}, 0, frame);
        QCOMPARE(map.probedCells, 0u);
        QCOMPARE(int(map.entries[0]), 9);
        QCOMPARE(map.entries[1], NoPaletteEntry);
        QCOMPARE(map.entries[2], NoPaletteEntry);
    }

private:
    // The frame after ten, run on this thread and probed; kept tells whether
    // the core's state was put back as the frame left it.
    NesEntryMap probeAfterTenFrames(const QByteArray& rom, NesFrame& frame, bool& kept)
    {
        kept = false;
        NesCore core;
        if (core.start(rom) != NesStart::Started) {
            qWarning("the engine could not start the ROM");
            return {};
        }
        for (int k = 0; k < 10; ++k)
            core.runFrame(0);
        const std::vector<std::uint8_t> before = core.saveState();
        core.runFrame(NesButton::A);
        if (!core.readFrame(frame))
            qWarning("the state could not be read");
        const std::vector<std::uint8_t> after = core.saveState();
        const NesEntryMap map = probeEntries(core, before, NesButton::A, frame);
        kept = core.saveState() == after;
        return map;
    }

    template <class Expected>
    void compareScreen(const NesEntryMap& map, Expected expected)
    {
        for (int y = 0; y < NesScreenHeight; ++y) {
            for (int x = 0; x < NesScreenWidth; ++x) {
                if (map.at(x, y) != expected(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2: entry %3").arg(x).arg(y).arg(map.at(x, y))));
            }
        }
    }

    QTemporaryDir dir_;
    QByteArray hello_;
    QByteArray writer_;
    QByteArray grey_;
};

QTEST_GUILESS_MAIN(TestEntryProbe)
#include "tst_entryprobe.moc"
