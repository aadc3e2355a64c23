// Any header bytes and file length: the regions lie inside the file, in file
// order and back to back; a damaged header really passes the end; the lines
// are 11 with a valid header and 2 without; the Selection line names the part
// that holds the offset, with a CPU address exactly inside PRG ROM, and typing
// that address into the go-to box leads back to the offset, as does the Game
// Genie code for the byte (an 8-letter one to the first byte in its place
// that equals it). Any go-to text leads inside the file, a plain offset means
// what parseGotoText says, and a Game Genie code leads to a byte of PRG ROM
// the CPU reads at the code's address, equal to its compare value.
//
// Input: 4 bytes of file length, 4 of selected offset, 1 of go-to text length,
// the go-to text, then the file's first bytes (the rest of the file is 0).
#include "cpumap.h"
#include "fuzzsupport.h"
#include "gamegenie.h"
#include "gototext.h"
#include "ines.h"
#include "rombuffer.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::uint32_t readU32(const std::uint8_t* data)
{
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Only the header and the length matter to the parser, so one zeroed file of
// the largest size serves every run; each run writes its bytes and clears them.
std::vector<std::uint8_t>& file()
{
    static std::vector<std::uint8_t> bytes(static_cast<std::size_t>(MaxRomFileSize));
    return bytes;
}

void checkRegionOrder(const InesHeader& h, std::int32_t size)
{
    const RomRegion* parts[] = {&h.header, &h.trainer, &h.prg, &h.chr, &h.extra};
    std::int32_t end = 0;
    bool unknownSeen = false;
    for (const RomRegion* r : parts) {
        if (r->extent == RomRegion::Extent::Unknown)
            unknownSeen = true;
        if (!r->known())
            continue;
        // Nothing known follows an unknown part, and the known ones meet without a gap.
        check(!unknownSeen);
        check(r->start == end && r->end > r->start && r->end <= size);
        end = r->end;
    }
    if (h.valid() && !unknownSeen)
        check(end == size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 9)
        return 0;
    const auto fileSize = static_cast<std::int32_t>(readU32(data) % (static_cast<std::uint32_t>(MaxRomFileSize) + 1));
    const auto selected = static_cast<std::int32_t>(readU32(data + 4));
    const std::size_t textLength = std::min<std::size_t>(data[8], size - 9);
    const QString typed =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 9), static_cast<qsizetype>(textLength));
    const std::uint8_t* head = data + 9 + textLength;
    const std::size_t headLength = std::min<std::size_t>(size - 9 - textLength, static_cast<std::size_t>(fileSize));

    std::vector<std::uint8_t>& bytes = file();
    std::copy(head, head + headLength, bytes.begin());
    const std::span<const std::uint8_t> span(bytes.data(), static_cast<std::size_t>(fileSize));
    const InesHeader h = parseInesHeader(span);

    const bool magic = fileSize >= 16 && std::memcmp(bytes.data(), "NES\x1A", 4) == 0;
    check(magic == (h.format != InesFormat::None));
    if (h.format == InesFormat::Damaged)
        check(h.damagedEnd > fileSize);
    check(h.valid() == h.header.known());
    check(h.headerLength() == (h.valid() ? 16 : 0));
    if (!h.valid())
        check(!h.trainer.known() && !h.prg.known() && !h.chr.known() && !h.extra.known());
    check(h.trainer.known() == (h.valid() && h.hasTrainer));
    checkRegionOrder(h, fileSize);
    if (h.prg.known())
        check(h.prgSize == h.prg.size() && h.prg.size() % PrgUnit == 0);
    if (h.chr.known())
        check(h.chrSize == h.chr.size());

    // The selected offset, and the edges of every part.
    std::vector<std::int32_t> offsets{selected, 0, 15, 16, fileSize - 1, fileSize};
    for (const RomRegion* r : {&h.trainer, &h.prg, &h.chr, &h.extra}) {
        offsets.push_back(r->start);
        offsets.push_back(r->end - 1);
        offsets.push_back(r->end);
    }
    for (const std::int32_t offset : offsets) {
        const QStringList lines = romInformationLines(h, fileSize, offset);
        check(lines.size() == (h.valid() ? 11 : 2));
        check(lines.first().startsWith(QLatin1String("Format: ")));
        const QString& line = lines.last();
        check(line.startsWith(QLatin1String("Selection: 0x")) && line.size() >= 21);
        const bool inside = offset >= 0 && offset < fileSize;
        check(line.endsWith(QLatin1String(", past the end of the file")) == !inside);
        check(line.contains(QLatin1String(" in the header")) == h.header.contains(offset));
        check(line.contains(QLatin1String(" in CHR ROM, tile 0x")) == h.chr.contains(offset));
        const std::optional<QString> cpu = cpuAddressText(h, offset);
        check(cpu.has_value() == h.prg.contains(offset));
        if (!cpu)
            continue;
        check(line.endsWith(QStringLiteral(" in PRG ROM, CPU ") + *cpu));
        const std::optional<CpuLocation> location = CpuMap(h).toCpu(offset);
        check(location.has_value() && cpuLocationText(*location) == *cpu);
        // "$8BB3" goes as it is; "$8BB3 (bank 03)" is typed "03:$8BB3", and so may a fixed bank be.
        const QString address = QLatin1Char('$') + QString::number(location->address, 16);
        const QString banked =
            location->bank ? QString::number(*location->bank, 16) + QLatin1Char(':') + address : address;
        const GotoTarget target = resolveGotoText(banked, h, span);
        check(target.ok() && target.offset == offset);
        if (!location->bank || location->fixed) {
            const GotoTarget bare = resolveGotoText(address, h, span);
            check(bare.ok() && bare.offset == offset);
        }

        GameGenieCode code;
        code.address = static_cast<std::uint16_t>(location->address);
        code.value = static_cast<std::uint8_t>(offset);
        const bool switchable = location->bank && !location->fixed;
        if (switchable)
            code.compare = bytes[static_cast<std::size_t>(offset)];
        const QString letters = encodeGameGenie(code);
        check(decodeGameGenie(letters) == code && decodeGameGenie(letters.toLower()) == code);
        // No code reads as an offset inside a file this program opens.
        const std::optional<std::uint32_t> asOffset = parseGotoText(letters);
        check(!asOffset || *asOffset >= static_cast<std::uint32_t>(MaxRomFileSize));
        const GotoTarget byCode = resolveGotoText(letters, h, span);
        check(byCode.ok());
        if (!switchable)
            check(byCode.offset == offset);
        else
            check(byCode.offset <= offset && bytes[static_cast<std::size_t>(byCode.offset)] == *code.compare &&
                  (offset - byCode.offset) % CpuMap(h).bankSize() == 0);
    }

    const GotoTarget target = resolveGotoText(typed, h, span);
    check(target.ok() == gotoRefusalText(target).isEmpty());
    if (target.ok()) {
        check(target.offset >= 0 && target.offset < fileSize);
        const std::optional<GameGenieCode> code = decodeGameGenie(typed);
        const std::optional<std::uint32_t> plain = parseGotoText(typed);
        if (typed.contains(QLatin1Char('$'))) {
            check(h.prg.contains(target.offset));
        } else if (plain && *plain < static_cast<std::uint32_t>(fileSize)) {
            check(*plain == static_cast<std::uint32_t>(target.offset));
        } else {
            // A code: the byte it names is read at its address and equals its compare value.
            check(code.has_value() && h.prg.contains(target.offset));
            const std::optional<CpuLocation> at = CpuMap(h).toCpu(target.offset);
            const CpuMap map(h);
            const auto within = static_cast<std::uint32_t>(map.hasBanks() ? map.bankSize() : h.prg.size());
            check(at && (at->address - CpuWindowStart) % within == (code->address - CpuWindowStart) % within);
            if (code->compare)
                check(bytes[static_cast<std::size_t>(target.offset)] == *code->compare);
        }
    } else if (target.status == GotoTarget::Status::InvalidAddress && !typed.contains(QLatin1Char('$'))) {
        const std::optional<std::uint32_t> plain = parseGotoText(typed);
        check(!plain || *plain >= static_cast<std::uint32_t>(fileSize));
        check(!decodeGameGenie(typed));
    }

    std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headLength), std::uint8_t{0});
    return 0;
}
