#include "nescore.h"
#include "nesengine.h"
#include "nesroms.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <set>

namespace {

// Palette RAM after the 32 bytes of table are written to $3F00 in turn: the
// four sprite backdrops write over the four background ones, six bits each kept.
NesPalette keptByPpu(const QByteArray& table)
{
    NesPalette ram{};
    for (int k = 0; k < 32; ++k) {
        const auto value = std::uint8_t(table.at(k) & 0x3F);
        ram[std::size_t(k)] = value;
        if (k % 4 == 0)
            ram[std::size_t(k ^ 0x10)] = value;
    }
    return ram;
}

NesPalette paletteOf(const QByteArray& bytes)
{
    NesPalette p{};
    std::copy_n(bytes.constData(), 32, p.begin());
    return p;
}

NesFrame frameAfter(NesCore& core, int frames, std::uint8_t pad = 0)
{
    for (int k = 0; k < frames; ++k)
        core.runFrame(pad);
    NesFrame frame;
    if (!core.readFrame(frame))
        qWarning("the state could not be read");
    return frame;
}

int count(const NesFrame& frame, std::uint8_t color)
{
    return int(std::count(frame.colors.begin(), frame.colors.end(), color));
}

}  // namespace

class TestNesEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        hello_ = nesroms::buildHello(dir_);
        padRom_ = nesroms::buildPadRom(dir_);
        cycleRom_ = nesroms::buildCycleRom(dir_);
    }

    // ---- the core, on this thread ----

    // The sample writes its 32-byte table to $3F00 before it turns the screen
    // on; its console library then sets the three other backdrops to its
    // background colour, black.
    void helloPaletteRam()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(hello_);
        NesCore core;
        QCOMPARE(core.start(hello_), NesStart::Started);
        const NesPalette powerUp = frameAfter(core, 1).ppu.palette;
        NesFrame frame = frameAfter(core, 1);
        for (int k = 0; k < 10 && frame.ppu.palette == powerUp; ++k)
            frame = frameAfter(core, 1);
        const QByteArray table = hello_.mid(nesroms::HelloPalette, 32);
        QCOMPARE(table.left(4), QByteArray("\x0F\x14\x3B\x3D", 4));
        QCOMPARE(frame.ppu.palette, keptByPpu(table));

        frame = frameAfter(core, 10);
        NesPalette expected = keptByPpu(table);
        for (int cell : {4, 8, 12, 20, 24, 28})
            expected[std::size_t(cell)] = 0x0F;
        QCOMPARE(frame.ppu.palette, expected);
        // Background on: the text stands in colour 3 of the first palette on the backdrop.
        QVERIFY(frame.ppu.ppuMask & 0x08);
        QVERIFY(count(frame, 0x3D) > 100);
        QCOMPARE(count(frame, 0x3D) + count(frame, 0x0F), NesScreenPixels);
        // "Hello world!" is in the nametables as its character codes.
        const auto& nt = frame.ppu.nametables;
        const char* text = "Hello world!";
        QVERIFY(std::search(nt.begin(), nt.end(), text, text + 12) != nt.end());
    }

    void padReachesTheGame_data()
    {
        QTest::addColumn<int>("pad");
        QTest::newRow("none") << 0;
        QTest::newRow("A") << int(NesButton::A);
        QTest::newRow("B") << int(NesButton::B);
        QTest::newRow("Select") << int(NesButton::Select);
        QTest::newRow("Start") << int(NesButton::Start);
        QTest::newRow("Up") << int(NesButton::Up);
        QTest::newRow("Down") << int(NesButton::Down);
        QTest::newRow("Left") << int(NesButton::Left);
        QTest::newRow("Right") << int(NesButton::Right);
        QTest::newRow("Up, Left, A and Start") << int(NesButton::Up | NesButton::Left | NesButton::A | NesButton::Start);
    }

    void padReachesTheGame()
    {
        QFETCH(int, pad);
        REQUIRE_NES_CORE();
        nesroms::requireRom(padRom_);
        NesCore core;
        QCOMPARE(core.start(padRom_), NesStart::Started);
        const NesFrame frame = frameAfter(core, 4, std::uint8_t(pad));
        QCOMPARE(int(frame.ppu.palette[1]), pad & 0x0F);
        QCOMPARE(int(frame.ppu.palette[2]), pad >> 4);
    }

    // The same frames run again from a saved state come out the same.
    void stateSavedAndRestored()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(cycleRom_);
        NesCore core;
        QCOMPARE(core.start(cycleRom_), NesStart::Started);
        frameAfter(core, 20);
        const std::vector<std::uint8_t> saved = core.saveState();
        QVERIFY(readNesState(saved).has_value());
        std::vector<std::uint8_t> firstRun;
        for (int k = 0; k < 30; ++k)
            firstRun.push_back(frameAfter(core, 1).ppu.palette[3]);
        QCOMPARE(std::set(firstRun.begin(), firstRun.end()).size(), std::size_t(4));
        QVERIFY(core.restoreState(saved));
        std::vector<std::uint8_t> again;
        for (int k = 0; k < 30; ++k)
            again.push_back(frameAfter(core, 1).ppu.palette[3]);
        QCOMPARE(again, firstRun);
        QVERIFY(!core.restoreState({}));
    }

    void startRefused()
    {
        REQUIRE_NES_CORE();
        NesCore core;
        QCOMPARE(core.start(QByteArray()), NesStart::CannotStart);
        QVERIFY(!core.running());
        QCOMPARE(core.start(QByteArray("not a ROM at all")), NesStart::CannotStart);
        QVERIFY(core.saveState().empty());
        // One core a process: a second one waits for the first to stop.
        if (!hello_.isEmpty()) {
            QCOMPARE(core.start(hello_), NesStart::Started);
            NesCore other;
            QCOMPARE(other.start(hello_), NesStart::CannotStart);
            core.stop();
            QCOMPARE(other.start(hello_), NesStart::Started);
        }
    }

    void notInstalled()
    {
        const QByteArray kept = qgetenv("CHROMAWICK_LIBRETRO_CORE");
        qputenv("CHROMAWICK_LIBRETRO_CORE", dir_.filePath(QStringLiteral("no-such-core.so")).toLocal8Bit());
        NesCore core;
        const NesStart result = core.start(QByteArray(16, 'x'));
        if (kept.isEmpty())
            qunsetenv("CHROMAWICK_LIBRETRO_CORE");
        else
            qputenv("CHROMAWICK_LIBRETRO_CORE", kept);
        QCOMPARE(result, NesStart::NotInstalled);
        QVERIFY(!core.running());
    }

    void defaultPath()
    {
        QVERIFY(NesCore::defaultLibraryPath().startsWith(QStringLiteral("/usr/lib/")));
        QVERIFY(NesCore::defaultLibraryPath().endsWith(QStringLiteral("/libretro/nestopia_libretro.so")));
    }

    // ---- the engine, on its own thread ----

    // An edit of the table shows in palette RAM and in the text once the game starts again.
    void helloEditedThenRestarted()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(hello_);
        NesEngine engine;
        QCOMPARE(engine.start(hello_), NesStart::Started);
        QVERIFY(engine.frame() == nullptr);
        engine.runFrames(10);
        const std::shared_ptr<const NesFrame> before = engine.frame();
        QVERIFY(before != nullptr);
        QCOMPARE(before->number, std::uint64_t(10));
        QByteArray edited = hello_;
        edited[nesroms::HelloPalette + 3] = char(0x16);
        QCOMPARE(engine.start(edited), NesStart::Started);
        engine.runFrames(10);
        const std::shared_ptr<const NesFrame> after = engine.frame();
        NesPalette expected = before->ppu.palette;
        expected[3] = 0x16;
        QCOMPARE(after->ppu.palette, expected);
        for (int k = 0; k < NesScreenPixels; ++k) {
            const std::uint8_t was = before->colors[std::size_t(k)];
            QCOMPARE(after->colors[std::size_t(k)], was == 0x3D ? std::uint8_t(0x16) : was);
        }
        engine.stop();
        QVERIFY(engine.frame() == nullptr);
        QVERIFY(!engine.started());
        engine.runFrames(3);
        QVERIFY(engine.frame() == nullptr);
    }

    // Running, frames come at their pace and each is announced; paused, none come.
    void runsWhileRunning()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(hello_);
        NesEngine engine;
        QSignalSpy announced(&engine, &NesEngine::frameReady);
        engine.setRunning(true);
        QCOMPARE(engine.start(hello_), NesStart::Started);
        QTRY_VERIFY(engine.frame() != nullptr && engine.frame()->number >= 5);
        QVERIFY(announced.count() >= 1);
        engine.setRunning(false);
        const std::uint64_t paused = engine.frame()->number;
        QTest::qWait(100);
        QCOMPARE(engine.frame()->number, paused);
        engine.setRunning(true);
        QTRY_VERIFY(engine.frame()->number >= paused + 5);
    }

    // Every palette of the last 120 frames, each once, with the frame and the state before it.
    void captureCyclingColor()
    {
        REQUIRE_NES_CORE();
        nesroms::requireRom(cycleRom_);
        NesEngine engine;
        QVERIFY(!engine.capture().has_value());
        QCOMPARE(engine.start(cycleRom_), NesStart::Started);
        QVERIFY(!engine.capture().has_value());
        engine.setPad(NesButton::Start);
        engine.runFrames(200);
        const std::optional<NesCapture> c = engine.capture();
        QVERIFY(c.has_value());
        QCOMPARE(c->frame.number, std::uint64_t(200));
        QCOMPARE(c->frame.ppu, engine.frame()->ppu);
        QCOMPARE(c->pad, NesButton::Start);
        QCOMPARE(c->palettes.size(), std::size_t(4));
        std::set<std::uint8_t> cycled;
        for (const NesPalette& p : c->palettes) {
            cycled.insert(p[3]);
            NesPalette rest = p;
            rest[3] = 0x0F;
            QCOMPARE(rest, paletteOf(QByteArray(32, 0x0F)));
        }
        QCOMPARE(cycled, std::set<std::uint8_t>(nesroms::CycledColors.begin(), nesroms::CycledColors.end()));
        // The state before the frame is the one after the frame before it.
        const std::optional<NesPpuState> before = readNesState(c->stateBefore);
        QVERIFY(before.has_value());
        QVERIFY(cycled.count(before->palette[3]) == 1);

        // Only the last 120 frames count: early on, the palettes from before
        // the cycle starts are there too; 200 frames on (above) they are gone.
        QCOMPARE(engine.start(cycleRom_), NesStart::Started);
        engine.runFrames(nesroms::CycleFrames);
        const std::vector<NesPalette> early = engine.capture()->palettes;
        QVERIFY(early.size() >= 2);
        QCOMPARE(early.back(), paletteOf(QByteArray(32, 0x0F)));
        engine.stop();
        QVERIFY(!engine.capture().has_value());
    }

private:
    QTemporaryDir dir_;
    QByteArray hello_;
    QByteArray padRom_;
    QByteArray cycleRom_;
};

QTEST_GUILESS_MAIN(TestNesEngine)
#include "tst_nesengine.moc"
