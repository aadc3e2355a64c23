/*
 * Reads the start of a ROM image into an InesHeader and turns that header into text for display.
 * parseInesHeader places the regions one after another and stops where a size is missing, since
 * each start depends on the sizes before it. The text helpers work from the finished header; bank
 * and CPU address texts also go through a CpuMap built from it. Nothing is kept between calls, so
 * the file's length is passed in again to judge a selection.
 */
#include "ines.h"

#include "cpumap.h"
#include "hextext.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::uint8_t Magic[] = {'N', 'E', 'S', 0x1A};
// NES 2.0 writes 0xF in a size's high nibble for its exponent-multiplier form.
constexpr int ExponentForm = 0xF;

// The region is [start, end). Both ends are narrowed to 32 bits, so callers must pass offsets that
// a signed 32-bit number can hold.
RomRegion known(std::int64_t start, std::int64_t end)
{
    return {RomRegion::Extent::Known, static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)};
}

RomRegion unknown() { return {RomRegion::Extent::Unknown, 0, 0}; }

// A size byte with NES 2.0's high nibble; nothing for the exponent form.
std::optional<std::int64_t> sizeInUnits(std::uint8_t low, int highNibble, std::int64_t unit)
{
    // Plain iNES passes a high nibble of 0 and so never stops here.
    if (highNibble == ExponentForm)
        return std::nullopt;
    // The high nibble becomes bits 8 to 11 of the count: low 0x02 with high nibble 1 is 258 units,
    // or 4,227,072 bytes of PRG.
    return (std::int64_t{highNibble} << 8 | low) * unit;
}

QString sizeText(std::int64_t size)
{
    if (size % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(size / 1024);
    return QStringLiteral("%1 bytes").arg(size);
}

// "32 KiB at 0x00000010-0x0000800F": ranges are inclusive.
QString placedText(const RomRegion& region)
{
    return sizeText(region.size()) + QStringLiteral(" at ") + offsetCaption(region.start) + QLatin1Char('-') +
           offsetCaption(std::int64_t{region.end} - 1);
}

QString formatText(const InesHeader& header)
{
    switch (header.format) {
    case InesFormat::None:
        return QStringLiteral("none");
    case InesFormat::Ines:
        return QStringLiteral("iNES");
    case InesFormat::Nes20:
        return QStringLiteral("NES 2.0");
    case InesFormat::Damaged:
        return QStringLiteral("damaged header: PRG and CHR end at %1, past the end of the file")
            .arg(offsetCaption(header.damagedEnd));
    }
    return {};
}

QString mirroringText(Mirroring mirroring)
{
    switch (mirroring) {
    case Mirroring::Horizontal:
        return QStringLiteral("horizontal");
    case Mirroring::Vertical:
        return QStringLiteral("vertical");
    case Mirroring::FourScreen:
        return QStringLiteral("four-screen");
    }
    return {};
}

QString mapperText(int mapper)
{
    const QString number = QString::number(mapper);
    const std::optional<QString> name = mapperName(mapper);
    return name ? number + QStringLiteral(" (") + *name + QLatin1Char(')') : number;
}

// "16 of 8 KiB; fixed: 0E at $C000, 0F at $E000"; "none" without banks.
QString prgBanksText(const InesHeader& header)
{
    const CpuMap map(header);
    if (!map.hasAddresses())
        return QStringLiteral("unknown");
    QString text = map.hasBanks() ? QStringLiteral("%1 of %2").arg(map.bankCount()).arg(sizeText(map.bankSize()))
                                  : QStringLiteral("none");
    QStringList fixed;
    // Only windows with a fixed bank are listed; a switchable one has no bank to name.
    for (const CpuMap::Window& w : map)
        if (w.fixed())
            fixed << bankCaption(*w.fixedBank) + QStringLiteral(" at ") +
                         cpuLocationText({w.start, std::nullopt, false});
    if (!fixed.isEmpty())
        text += QStringLiteral("; fixed: ") + fixed.join(QStringLiteral(", "));
    if (map.assumed())
        text += QStringLiteral(", assumed (mapper %1)").arg(header.mapper);
    return text;
}

QString chrBanksText(const InesHeader& header)
{
    switch (header.chr.extent) {
    case RomRegion::Extent::Absent:
        return QStringLiteral("none");
    case RomRegion::Extent::Unknown:
        return QStringLiteral("unknown");
    case RomRegion::Extent::Known:
        break;
    }
    const std::int64_t size = chrBankSize(header.mapper);
    // Rounds up, so a CHR smaller than one bank counts as 1 and not 0.
    return QStringLiteral("%1 of %2").arg((header.chr.size() + size - 1) / size).arg(sizeText(size));
}

QString selectionText(const InesHeader& header, std::int32_t fileSize, std::int32_t offset)
{
    QString line = QStringLiteral("Selection: ") + offsetCaption(offset);
    // Comes before the region tests, so an offset outside the file gets this answer whatever the
    // header says. In an empty file even offset 0 ends here.
    if (offset < 0 || offset >= fileSize)
        return line + QStringLiteral(", past the end of the file");
    if (header.header.contains(offset))
        return line + QStringLiteral(" in the header");
    if (header.trainer.contains(offset))
        return line + QStringLiteral(" in the trainer");
    if (const std::optional<QString> cpu = cpuAddressText(header, offset))
        return line + QStringLiteral(" in PRG ROM, CPU ") + *cpu;
    if (header.chr.contains(offset)) {
        // A tile is 16 bytes: 8 of its low bit plane, then 8 of its high one.
        const std::int32_t r = offset - header.chr.start;
        // Offset 0x1235 within CHR gives tile 0x123, byte 5.
        return line + QStringLiteral(" in CHR ROM, tile 0x%1 byte %2")
                          .arg(padHex(hexText(static_cast<std::uint32_t>(r / 16)), 3))
                          .arg(r % 16);
    }
    if (header.extra.contains(offset))
        return line + QStringLiteral(" in the extra bytes");
    // Reached without a valid header, or where the region holding the offset could not be placed.
    return line;
}

}  // namespace

InesHeader parseInesHeader(std::span<const std::uint8_t> bytes)
{
    InesHeader h;
    // The length is tested first: the comparison and the reads of bytes 4 to 9 below rely on it.
    // The header returned here has format None and no regions.
    if (bytes.size() < static_cast<std::size_t>(InesHeaderSize) ||
        !std::equal(std::begin(Magic), std::end(Magic), bytes.begin()))
        return h;
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    const std::uint8_t flags6 = bytes[6];
    const std::uint8_t flags7 = bytes[7];
    const bool nes20 = (flags7 & 0x0C) == 0x08;

    const int prgHigh = nes20 ? bytes[9] & 0x0F : 0;
    const int chrHigh = nes20 ? bytes[9] >> 4 : 0;
    h.prgSize = sizeInUnits(bytes[4], prgHigh, PrgUnit);
    h.chrSize = sizeInUnits(bytes[5], chrHigh, ChrUnit);
    h.hasTrainer = (flags6 & 0x04) != 0;

    // The least the header claims; a size it does not give counts as none.
    const std::int64_t prgStart = InesHeaderSize + (h.hasTrainer ? InesTrainerSize : 0);
    const std::int64_t prgEnd = prgStart + h.prgSize.value_or(0);
    const std::int64_t chrEnd = prgEnd + h.chrSize.value_or(0);
    // With 32 KiB of PRG, 8 KiB of CHR and no trainer the end is 16 + 32,768 + 8,192 = 40,976, so
    // a file of 40,000 bytes is damaged. A fresh header is returned so that the sizes and trainer
    // flag read so far do not go out with it.
    if (chrEnd > fileSize) {
        InesHeader damaged;
        damaged.format = InesFormat::Damaged;
        damaged.damagedEnd = chrEnd;
        return damaged;
    }

    h.format = nes20 ? InesFormat::Nes20 : InesFormat::Ines;
    // Byte 6 gives bits 0 to 3, byte 7 bits 4 to 7 and, in NES 2.0 only, byte 8 bits 8 to 11.
    // Bytes 0x41 and 0x10 make 4 + 16, mapper 20.
    h.mapper = (flags6 >> 4) | (flags7 & 0xF0) | (nes20 ? (bytes[8] & 0x0F) << 8 : 0);
    // The four-screen bit wins over the vertical one when both are set.
    h.mirroring = (flags6 & 0x08) != 0 ? Mirroring::FourScreen
                  : (flags6 & 0x01) != 0 ? Mirroring::Vertical
                                         : Mirroring::Horizontal;
    h.battery = (flags6 & 0x02) != 0;

    h.header = known(0, InesHeaderSize);
    if (h.hasTrainer)
        h.trainer = known(InesHeaderSize, prgStart);
    // A missing size and a size of 0 both end the placing here, because CHR and the extra bytes
    // are placed from the end of PRG.
    if (!h.prgSize || *h.prgSize == 0) {
        // Where PRG starts is known even when its size is not.
        h.prg = {RomRegion::Extent::Unknown, static_cast<std::int32_t>(prgStart), static_cast<std::int32_t>(prgStart)};
        // A missing size does not compare equal to 0, so only a stated 0 leaves CHR Absent.
        h.chr = h.chrSize == 0 ? RomRegion{} : unknown();
        h.extra = unknown();
        return h;
    }
    h.prg = known(prgStart, prgEnd);
    // PRG stays usable, but without a CHR size the start of the extra bytes cannot be told either.
    if (!h.chrSize) {
        h.chr = unknown();
        h.extra = unknown();
        return h;
    }
    if (*h.chrSize > 0)
        h.chr = known(prgEnd, chrEnd);
    if (chrEnd < fileSize)
        h.extra = known(chrEnd, fileSize);
    return h;
}

QStringList romInformationLines(const InesHeader& header, std::int32_t fileSize, std::int32_t selectedOffset)
{
    QStringList lines{QStringLiteral("Format: ") + formatText(header)};
    if (header.valid()) {
        const auto regionText = [](const RomRegion& region, const QString& absent) {
            switch (region.extent) {
            case RomRegion::Extent::Absent:
                return absent;
            case RomRegion::Extent::Unknown:
                return QStringLiteral("unknown");
            case RomRegion::Extent::Known:
                return placedText(region);
            }
            return QString();
        };
        const QString none = QStringLiteral("none");
        lines << QStringLiteral("PRG ROM: ") + regionText(header.prg, none)
              << QStringLiteral("CHR ROM: ") + regionText(header.chr, QStringLiteral("none (CHR RAM)"))
              << QStringLiteral("Trainer: ") +
                     (header.trainer.known()
                          ? offsetCaption(header.trainer.start) + QLatin1Char('-') + offsetCaption(header.trainer.end - 1)
                          : none)
              << QStringLiteral("Mapper: ") + mapperText(header.mapper)
              << QStringLiteral("PRG banks: ") + prgBanksText(header)
              << QStringLiteral("CHR banks: ") + chrBanksText(header)
              << QStringLiteral("Mirroring: ") + mirroringText(header.mirroring)
              << QStringLiteral("Battery: ") + (header.battery ? QStringLiteral("yes") : QStringLiteral("no"))
              << QStringLiteral("Extra bytes: ") + regionText(header.extra, none);
    }
    // Added outside the check above, so a file without a valid header still gets its selection
    // line.
    lines << selectionText(header, fileSize, selectedOffset);
    return lines;
}

std::optional<QString> cpuAddressText(const InesHeader& header, std::int32_t offset)
{
    if (const std::optional<CpuLocation> cpu = CpuMap(header).toCpu(offset))
        return cpuLocationText(*cpu);
    return std::nullopt;
}
