/*
 * Translates between Game Genie letters and an address, a value and an optional compare byte, and
 * lists codes for the changed bytes of PRG. Each letter stands for four bits, its index in
 * Letters, and the fields' bits are scattered over the letters. Decoding and encoding spell out
 * the same layout in opposite directions, so a change to one needs its mirror in the other.
 */
#include "gamegenie.h"

#include "changeset.h"
#include "cpumap.h"
#include "hextext.h"

#include <array>

namespace {

constexpr char Letters[] = "APZLGITYEOXUKSVN";
// A byte read at $8xxx is read again at $Cxxx when 16 KiB of PRG fills the window twice.
constexpr std::uint32_t MirrorDistance = 0x4000;

int letterValue(QChar c)
{
    // ASCII only: Unicode upper-cases other letters (U+017F, U+0131) to S and I.
    const char16_t u = c >= u'a' && c <= u'z' ? char16_t(c.unicode() - u'a' + u'A') : c.unicode();
    // Stops at 16, short of the string's closing NUL, which a NUL in the text would otherwise
    // match.
    for (int k = 0; k < 16; ++k)
        if (u == char16_t(Letters[k]))
            return k;
    return -1;
}

}  // namespace

std::optional<GameGenieCode> decodeGameGenie(QStringView text)
{
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    std::array<int, 8> n{};
    for (qsizetype k = 0; k < text.size(); ++k) {
        n[static_cast<std::size_t>(k)] = letterValue(text[k]);
        if (n[static_cast<std::size_t>(k)] < 0)
            return std::nullopt;
    }
    GameGenieCode code;
    // SXIOPO gives the indexes 13, 10, 5, 9, 1, 9, and from them address $91D9 and value $AD. Bit
    // 3 of n[2] is not read, so codes that differ only there decode alike.
    code.address = static_cast<std::uint16_t>(0x8000 | (n[3] & 7) << 12 | (n[5] & 7) << 8 | (n[4] & 8) << 8 |
                                              (n[2] & 7) << 4 | (n[1] & 8) << 4 | (n[4] & 7) | (n[3] & 8));
    const int high = (n[1] & 7) << 4 | (n[0] & 8) << 4 | (n[0] & 7);
    if (text.size() == 6) {
        // Bit 3 of the value sits in the last letter of either form; with eight letters the sixth
        // carries bit 3 of the compare value instead.
        code.value = static_cast<std::uint8_t>(high | (n[5] & 8));
    } else {
        code.value = static_cast<std::uint8_t>(high | (n[7] & 8));
        code.compare = static_cast<std::uint8_t>((n[7] & 7) << 4 | (n[6] & 8) << 4 | (n[6] & 7) | (n[5] & 8));
    }
    return code;
}

QString encodeGameGenie(const GameGenieCode& code)
{
    const int a = code.address;
    const int v = code.value;
    const bool eight = code.compare.has_value();
    const int c = code.compare.value_or(0);
    std::array<int, 8> n{};
    n[0] = (v & 7) | (v >> 4 & 8);
    n[1] = (v >> 4 & 7) | (a >> 4 & 8);
    // Bit 3 of the third letter tells a reader the code has eight letters.
    n[2] = (a >> 4 & 7) | (eight ? 8 : 0);
    n[3] = (a >> 12 & 7) | (a & 8);
    n[4] = (a & 7) | (a >> 8 & 8);
    n[5] = (a >> 8 & 7) | ((eight ? c : v) & 8);
    n[6] = (c & 7) | (c >> 4 & 8);
    n[7] = (c >> 4 & 7) | (v & 8);
    QString text;
    for (int k = 0; k < (eight ? 8 : 6); ++k)
        text += QLatin1Char(Letters[n[static_cast<std::size_t>(k)]]);
    return text;
}

QString gameGenieNeedsHeaderText()
{
    return QStringLiteral("Game Genie codes need an iNES header.");
}

GameGenieLines gameGenieCodeLines(const InesHeader& header, std::span<const std::uint8_t> bytes,
                                  const ChangeSet& changes)
{
    GameGenieLines out;
    if (!header.valid()) {
        out.status = GameGenieLines::Status::NoHeader;
        return out;
    }
    const CpuMap map(header);
    const bool mirrored = !map.hasBanks() && header.prg.size() == PrgUnit;
    const auto line = [&out](const GameGenieCode& code, const CpuLocation& cpu, std::int32_t offset) {
        out.text += encodeGameGenie(code) + QLatin1Char('\t') + cpuLocationText(cpu) + QLatin1Char('\t') +
                    offsetCaption(offset) + QLatin1Char('\n');
    };
    // nextChange moves on to an offset after the one it is given, so the walk starts one before
    // PRG to catch a change in its first byte.
    for (std::optional<std::int32_t> offset = changes.nextChange(std::int64_t{header.prg.start} - 1);
         offset && header.prg.contains(*offset); offset = changes.nextChange(*offset)) {
        const std::optional<std::uint8_t> baseline = changes.baselineByte(*offset);
        const std::optional<CpuLocation> cpu = map.toCpu(*offset);
        if (!baseline || !cpu || static_cast<std::size_t>(*offset) >= bytes.size())
            break;  // past the baseline's end, and so is every byte after it
        GameGenieCode code;
        code.address = static_cast<std::uint16_t>(cpu->address);
        code.value = bytes[static_cast<std::size_t>(*offset)];
        // The compare value is what the unedited ROM holds there: for $A9 changed to $EA, value is
        // $EA and compare $A9.
        if (cpu->bank && !cpu->fixed)
            code.compare = *baseline;
        line(code, *cpu, *offset);
        // One changed byte at $9234 also gets a line for $D234, with the same file offset.
        if (mirrored) {
            CpuLocation mirror = *cpu;
            mirror.address += MirrorDistance;
            code.address = static_cast<std::uint16_t>(mirror.address);
            line(code, mirror, *offset);
        }
    }
    if (out.text.isEmpty())
        out.status = GameGenieLines::Status::NoChangedPrg;
    return out;
}
