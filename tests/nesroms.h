#pragma once

// What the NES engine's suites share: the engine's presence, cc65's hello
// sample and small ROMs of their own built with ca65 and ld65.

#include "nescore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Without the engine a test can only be skipped, and in CI that is a failure.
#define REQUIRE_NES_CORE()                                                                                      \
    do {                                                                                                        \
        if (!QFileInfo::exists(NesCore::libraryPath())) {                                                       \
            const QByteArray why = "the NES engine is not at " + NesCore::libraryPath().toLocal8Bit() +          \
                                   " (tools/fetch-nes-core.sh, or Debian's libretro-nestopia)";                 \
            if (qgetenv("CI") == "true")                                                                        \
                QFAIL(why.constData());                                                                         \
            QSKIP(why.constData());                                                                             \
        }                                                                                                       \
    } while (false)

namespace nesroms {

// cc65's hello sample keeps its 32-byte palette table here; the sample writes it all to $3F00.
inline constexpr int HelloPalette = 0xBC3;

inline bool run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline const QString HelloSample = QStringLiteral("/usr/share/cc65/samples/hello.c");

// A test of a ROM cc65 could not build is skipped.
inline void requireRom(const QByteArray& rom)
{
    if (rom.isEmpty())
        QSKIP("cc65 could not build the test ROM");
}

// Whether cc65 and its hello sample are installed: without them a test of the sample is skipped.
inline bool helloBuildable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("cl65")).isEmpty() && QFileInfo::exists(HelloSample);
}

// The sample built for the NES in folder as hello.nes; empty when cc65 or its
// samples are missing or the build fails.
inline QByteArray buildHello(const QTemporaryDir& folder)
{
    const QString cl65 = QStandardPaths::findExecutable(QStringLiteral("cl65"));
    const QString source = folder.filePath(QStringLiteral("hello.c"));
    if (cl65.isEmpty() || !QFile::copy(HelloSample, source))
        return {};
    const QString rom = folder.filePath(QStringLiteral("hello.nes"));
    if (!run(cl65, {QStringLiteral("-t"), QStringLiteral("nes"), QStringLiteral("-O"), source, QStringLiteral("-o"), rom},
             folder.path()))
        return {};
    return readAll(rom);
}

// An NROM-256 image: 32 KiB of PRG from the code given (CODE, run from reset
// with rendering off, after two vertical blanks), 8 KiB of empty CHR.
inline QByteArray buildRom(const QTemporaryDir& folder, const QString& name, const QByteArray& code)
{
    const QString ca65 = QStandardPaths::findExecutable(QStringLiteral("ca65"));
    const QString ld65 = QStandardPaths::findExecutable(QStringLiteral("ld65"));
    if (ca65.isEmpty() || ld65.isEmpty())
        return {};
    const QByteArray config = R"(MEMORY {
    HDR: start = $0000, size = $0010, file = %O, fill = yes;
    PRG: start = $8000, size = $8000, file = %O, fill = yes;
    CHR: start = $0000, size = $2000, file = %O, fill = yes;
}
SEGMENTS {
    HEADER: load = HDR, type = ro;
    CODE: load = PRG, type = ro;
    VECTORS: load = PRG, type = ro, start = $FFFA;
    CHARS: load = CHR, type = ro, optional = yes;
}
)";
    const QByteArray source = R"(.segment "HEADER"
    .byte "NES", $1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta $2000
    sta $2001
vblank1:
    bit $2002
    bpl vblank1
vblank2:
    bit $2002
    bpl vblank2
)" + code + R"(
nmi:
irq:
    rti
.segment "VECTORS"
    .word nmi, reset, irq
)";
    const auto write = [&](const QString& file, const QByteArray& text) {
        QFile f(folder.filePath(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    if (!write(name + QStringLiteral(".s"), source) || !write(QStringLiteral("nrom.cfg"), config))
        return {};
    const QString object = name + QStringLiteral(".o");
    const QString rom = name + QStringLiteral(".nes");
    if (!run(ca65, {name + QStringLiteral(".s"), QStringLiteral("-o"), object}, folder.path()) ||
        !run(ld65, {QStringLiteral("-C"), QStringLiteral("nrom.cfg"), object, QStringLiteral("-o"), rom}, folder.path()))
        return {};
    return readAll(folder.filePath(rom));
}

// Reads the pad each frame and writes it to palette RAM: the low four bits
// (A, B, Select, Start) to $3F01, the high four (Up, Down, Left, Right) to $3F02.
inline QByteArray buildPadRom(const QTemporaryDir& folder)
{
    return buildRom(folder, QStringLiteral("pad"), R"(
loop:
    bit $2002
    bpl loop
    lda #1
    sta $4016
    lda #0
    sta $4016
    ldx #8
read:
    lda $4016
    lsr a
    ror $00
    dex
    bne read
    bit $2002
    lda #$3F
    sta $2006
    lda #$01
    sta $2006
    lda $00
    and #$0F
    sta $2007
    lda $00
    lsr a
    lsr a
    lsr a
    lsr a
    sta $2007
    jmp loop
)");
}

// The colours $3F03 cycles through, one every CycleFrames frames, as a title screen's might.
inline const QByteArray CycledColors("\x32\x22\x30\x37", 4);
inline constexpr int CycleFrames = 8;

// Writes CycledColors to $3F03 in turn, the next every CycleFrames frames, for
// ever; the code a ROM that cycles ends with.
inline const QByteArray CycleLoop = R"(
    ldy #0
next:
    ldx #8
wait:
    bit $2002
    bpl wait
    dex
    bne wait
    lda #$3F
    sta $2006
    lda #$03
    sta $2006
    lda colors, y
    sta $2007
    iny
    tya
    and #3
    tay
    jmp next
colors:
    .byte $32, $22, $30, $37
)";

// Cycles $3F03 through CycledColors, the next every CycleFrames frames; the
// other cells keep $0F.
inline QByteArray buildCycleRom(const QTemporaryDir& folder)
{
    return buildRom(folder, QStringLiteral("cycle"), R"(
    bit $2002
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #32
    lda #$0F
fill:
    sta $2007
    dex
    bne fill
)" + CycleLoop);
}

}  // namespace nesroms
