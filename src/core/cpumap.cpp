#include "cpumap.h"

#include "hextext.h"

namespace {

// PRG that fits $8000-$FFFF whole needs no banks.
constexpr std::int64_t BanklessLimit = CpuWindowEnd - CpuWindowStart;

}  // namespace

CpuMap::CpuMap(const InesHeader& header)
{
    if (!header.valid() || !header.prg.known())
        return;
    prg_ = header.prg;
    if (prg_.size() <= BanklessLimit) {
        addWindow(CpuWindowStart, static_cast<std::uint32_t>(BanklessLimit), std::nullopt);
        return;
    }
    // 16 KiB banks, each shown at $8000 and at $C000.
    bankSize_ = PrgUnit;
    bankCount_ = static_cast<std::int32_t>(prg_.size() / bankSize_);
    addWindow(0x8000, 0x4000, std::nullopt);
    addWindow(0xC000, 0x4000, std::nullopt);
}

void CpuMap::addWindow(std::uint32_t start, std::uint32_t size, std::optional<std::int32_t> fixedBank)
{
    windows_[static_cast<std::size_t>(windowCount_++)] = Window{start, size, fixedBank};
}

const CpuMap::Window* CpuMap::windowAt(std::uint32_t address) const
{
    for (const Window& w : *this)
        if (w.contains(address))
            return &w;
    return nullptr;
}

std::optional<CpuLocation> CpuMap::toCpu(std::int64_t offset) const
{
    if (!prg_.contains(offset))
        return std::nullopt;
    const std::int64_t r = offset - prg_.start;
    if (!hasBanks())
        return CpuLocation{static_cast<std::uint32_t>(CpuWindowStart + r), std::nullopt, false};
    const auto bank = static_cast<std::int32_t>(r / bankSize_);
    const auto within = static_cast<std::uint32_t>(r % bankSize_);
    // A fixed window showing the bank comes first; otherwise the first that can switch to it.
    const Window* shown = nullptr;
    for (const Window& w : *this)
        if (w.fixedBank == bank) {
            shown = &w;
            break;
        }
    for (const Window& w : *this)
        if (shown == nullptr && !w.fixed())
            shown = &w;
    if (shown == nullptr)
        return std::nullopt;
    return CpuLocation{shown->start + within, bank, shown->fixed()};
}

std::optional<std::int32_t> CpuMap::toOffset(std::int32_t bank, std::uint32_t address) const
{
    if (!hasAddresses() || bank < 0 || address < CpuWindowStart || address >= CpuWindowEnd)
        return std::nullopt;
    if (!hasBanks()) {
        if (std::int64_t{bank} >= prg_.size() / PrgUnit)
            return std::nullopt;
        return static_cast<std::int32_t>(prg_.start + std::int64_t{bank} * PrgUnit + address % PrgUnit);
    }
    const Window* w = windowAt(address);
    if (bank >= bankCount_ || w == nullptr || (w->fixed() && *w->fixedBank != bank))
        return std::nullopt;
    return static_cast<std::int32_t>(prg_.start + std::int64_t{bank} * bankSize_ + (address - w->start) % bankSize_);
}

std::optional<std::int32_t> CpuMap::toOffset(std::uint32_t address) const
{
    if (!hasAddresses() || address < CpuWindowStart || address >= CpuWindowEnd)
        return std::nullopt;
    if (!hasBanks())
        return static_cast<std::int32_t>(prg_.start + (address - CpuWindowStart) % prg_.size());
    const Window* w = windowAt(address);
    if (w == nullptr || !w->fixed())
        return std::nullopt;
    return toOffset(*w->fixedBank, address);
}

QString cpuLocationText(const CpuLocation& location)
{
    const QString address = QLatin1Char('$') + padHex(hexText(location.address), 4);
    if (!location.bank)
        return address;
    return address + QStringLiteral(" (bank %1%2)")
                         .arg(padHex(hexText(*location.bank), 2),
                              location.fixed ? QStringLiteral(", fixed") : QString());
}
