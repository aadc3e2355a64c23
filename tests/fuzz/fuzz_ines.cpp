// Any header bytes and file length: the regions lie inside the file, in file
// order and back to back; a damaged header really passes the end; the lines
// are 9 with a valid header and 2 without; the Selection line names the part
// that holds the offset, with a CPU address exactly inside PRG ROM, and typing
// that address into the go-to box leads back to the offset. Any go-to text
// leads inside the file, and a plain offset means what parseGotoText says.
//
// Input: 4 bytes of file length, 4 of selected offset, 1 of go-to text length,
// the go-to text, then the file's first bytes (the rest of the file is 0).
#include "fuzzsupport.h"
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
        check(lines.size() == (h.valid() ? 9 : 2));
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
        // "$8BB3" goes as it is; "$8BB3 (bank 03)" is typed "03:$8BB3".
        const qsizetype bank = cpu->indexOf(QLatin1String(" (bank "));
        const QString back = bank < 0 ? *cpu : cpu->mid(bank + 7).chopped(1) + QLatin1Char(':') + cpu->left(bank);
        const GotoTarget target = resolveGotoText(back, h, fileSize);
        check(target.ok() && target.offset == offset);
    }

    const GotoTarget target = resolveGotoText(typed, h, fileSize);
    check(target.ok() == gotoRefusalText(target).isEmpty());
    if (target.ok()) {
        check(target.offset >= 0 && target.offset < fileSize);
        if (typed.contains(QLatin1Char('$')))
            check(h.prg.contains(target.offset));
        else
            check(parseGotoText(typed) == static_cast<std::uint32_t>(target.offset));
    } else if (target.status == GotoTarget::Status::InvalidAddress && !typed.contains(QLatin1Char('$'))) {
        const std::optional<std::uint32_t> plain = parseGotoText(typed);
        check(!plain || *plain >= static_cast<std::uint32_t>(fileSize));
    }

    std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headLength), std::uint8_t{0});
    return 0;
}
