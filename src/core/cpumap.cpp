#include "cpumap.h"

#include "hextext.h"

namespace {

// PRG that fits $8000-$FFFF whole needs no banks.
constexpr std::int64_t BanklessLimit = CpuWindowEnd - CpuWindowStart;
constexpr std::int64_t KiB = 1024;

// A window of the usual layout: switchable, or fixed to a bank counted from the last (0 the last).
constexpr int Switchable = -1;

struct Board {
    int mapper;
    const char* name;
    std::int64_t prgBankSize;  // 0: no banks
    std::int64_t chrBankSize;
    std::array<int, 4> windows;  // from $8000, each as large as a bank
};

// Public descriptions of the boards; the windows as they are at power-on.
constexpr Board Boards[] = {
    {0, "NROM", 0, 8 * KiB, {}},
    {1, "MMC1", 16 * KiB, 4 * KiB, {Switchable, 0}},
    {2, "UxROM", 16 * KiB, 8 * KiB, {Switchable, 0}},
    {3, "CNROM", 0, 8 * KiB, {}},
    {4, "MMC3", 8 * KiB, 1 * KiB, {Switchable, Switchable, 1, 0}},
    {7, "AxROM", 32 * KiB, 8 * KiB, {Switchable}},
    {9, "MMC2", 8 * KiB, 4 * KiB, {Switchable, 2, 1, 0}},
    {10, "MMC4", 16 * KiB, 4 * KiB, {Switchable, 0}},
    {11, "Color Dreams", 32 * KiB, 8 * KiB, {Switchable}},
    {66, "GxROM", 32 * KiB, 8 * KiB, {Switchable}},
    {69, "FME-7", 8 * KiB, 1 * KiB, {Switchable, Switchable, Switchable, 0}},
    {71, "Camerica", 16 * KiB, 8 * KiB, {Switchable, 0}},
};

const Board* boardOf(int mapper)
{
    for (const Board& b : Boards)
        if (b.mapper == mapper)
            return &b;
    return nullptr;
}

// MMC1 reaches past 256 KiB only through a register the game sets; at power-on
// its fixed window holds the last bank of the first 256 KiB.
constexpr std::int32_t Mmc1FirstHalfBanks = 16;

}  // namespace

CpuMap::CpuMap(const InesHeader& header)
{
    if (!header.valid() || !header.prg.known())
        return;
    prg_ = header.prg;
    const std::int64_t size = prg_.size();
    const Board* board = boardOf(header.mapper);
    // A PRG the board's banks do not divide is no layout of that board either.
    if (board == nullptr || (board->prgBankSize == 0 && size > BanklessLimit) ||
        (board->prgBankSize > 0 && size % board->prgBankSize != 0)) {
        assumeLayout();
        return;
    }
    if (board->prgBankSize == 0) {
        addWindow(CpuWindowStart, static_cast<std::uint32_t>(BanklessLimit), std::nullopt);
        return;
    }
    bankSize_ = board->prgBankSize;
    bankCount_ = static_cast<std::int32_t>(size / bankSize_);
    const std::int32_t lastBank =
        board->mapper == 1 && bankCount_ > Mmc1FirstHalfBanks ? Mmc1FirstHalfBanks - 1 : bankCount_ - 1;
    const auto windowSize = static_cast<std::uint32_t>(bankSize_);
    for (std::uint32_t k = 0; k < (CpuWindowEnd - CpuWindowStart) / windowSize; ++k) {
        const int fromLast = board->windows[k];
        std::optional<std::int32_t> fixedBank;
        // With fewer banks than fixed windows the bank number wraps, as the board's address lines do.
        if (fromLast != Switchable)
            fixedBank = ((lastBank - fromLast) % bankCount_ + bankCount_) % bankCount_;
        addWindow(CpuWindowStart + k * windowSize, windowSize, fixedBank);
    }
}

// 16 KiB banks, each shown at $8000 and at $C000; PRG of 32 KiB or less whole.
void CpuMap::assumeLayout()
{
    assumed_ = true;
    if (prg_.size() <= BanklessLimit) {
        addWindow(CpuWindowStart, static_cast<std::uint32_t>(BanklessLimit), std::nullopt);
        return;
    }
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
    for (const Window& w : *this)
        if (w.fixedBank == bank)
            return CpuLocation{w.start + within, bank, true};
    for (const Window& w : *this)
        if (!w.fixed())
            return CpuLocation{w.start + within, bank, false};
    return std::nullopt;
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

QString bankCaption(std::int32_t bank)
{
    return padHex(hexText(bank), 2);
}

QString cpuLocationText(const CpuLocation& location)
{
    QString text;
    appendCpuLocationText(text, location);
    return text;
}

void appendCpuLocationText(QString& out, const CpuLocation& location)
{
    // Upper-case hex of value, zero-padded to width digits, appended without a string of its own.
    const auto appendHex = [&out](std::uint32_t value, int width) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        char reversed[8];
        int n = 0;
        do {
            reversed[n++] = Digits[value & 0x0F];
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < width; ++i)
            out += QLatin1Char('0');
        while (n > 0)
            out += QLatin1Char(reversed[--n]);
    };
    out += QLatin1Char('$');
    appendHex(location.address, 4);
    if (!location.bank)
        return;
    out += QLatin1String(" (bank ");
    appendHex(static_cast<std::uint32_t>(*location.bank), 2);
    if (location.fixed)
        out += QLatin1String(", fixed");
    out += QLatin1Char(')');
}

std::optional<QString> mapperName(int mapper)
{
    if (const Board* b = boardOf(mapper))
        return QString::fromLatin1(b->name);
    return std::nullopt;
}

std::int64_t chrBankSize(int mapper)
{
    const Board* b = boardOf(mapper);
    return b != nullptr ? b->chrBankSize : 8 * KiB;
}

std::optional<std::int32_t> chrBankOf(const InesHeader& header, std::int64_t offset)
{
    if (!header.chr.contains(offset))
        return std::nullopt;
    return static_cast<std::int32_t>((offset - header.chr.start) / chrBankSize(header.mapper));
}
