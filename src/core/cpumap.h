#pragma once

// Where the CPU reads the PRG ROM: $8000-$FFFF is cut into windows, each
// showing one bank of PRG ROM. A fixed window always shows the same bank; a
// switchable one shows whichever bank the game selects, so a byte there has an
// address only together with its bank. The windows are those of the mapper's
// usual (power-on) layout; a mapper not known here is assumed to show 16 KiB
// banks at $8000 (or, with 32 KiB of PRG or less, the PRG whole, as NROM does).

#include "ines.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

inline constexpr std::uint32_t CpuWindowStart = 0x8000;
inline constexpr std::uint32_t CpuWindowEnd = 0x10000;

// A byte of PRG ROM as the CPU reads it.
struct CpuLocation {
    std::uint32_t address = 0;         // $8000-$FFFF
    std::optional<std::int32_t> bank;  // counted in the map's bank size; none without banks
    bool fixed = false;                // read through a window that always shows this bank
    bool operator==(const CpuLocation&) const = default;
};

class CpuMap {
public:
    struct Window {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        std::optional<std::int32_t> fixedBank;  // none: switchable

        bool fixed() const { return fixedBank.has_value(); }
        bool contains(std::uint32_t address) const { return address >= start && address - start < size; }
        std::uint32_t last() const { return start + size - 1; }
    };

    // Without a valid header or a known PRG size the map is empty: no byte has an address.
    explicit CpuMap(const InesHeader& header);

    bool hasAddresses() const { return prg_.known(); }
    // The layout is not the mapper's own but the one assumed for mappers not known here.
    bool assumed() const { return assumed_; }
    // Without banks the PRG shows whole from $8000, and 16 KiB of it twice.
    bool hasBanks() const { return bankSize_ > 0; }
    std::int64_t bankSize() const { return bankSize_; }
    std::int32_t bankCount() const { return bankCount_; }

    const Window* begin() const { return windows_.data(); }
    const Window* end() const { return windows_.data() + windowCount_; }
    // The window that holds address, if any.
    const Window* windowAt(std::uint32_t address) const;

    // Where the CPU reads the byte at a file offset; nothing outside the PRG ROM.
    std::optional<CpuLocation> toCpu(std::int64_t offset) const;
    // The byte a bank shows at address, when a window there can hold it. Without
    // banks the bank counts 16 KiB units and the address is taken within one.
    std::optional<std::int32_t> toOffset(std::int32_t bank, std::uint32_t address) const;
    // The byte at a bare address: in a fixed window, or anywhere without banks.
    std::optional<std::int32_t> toOffset(std::uint32_t address) const;

private:
    void addWindow(std::uint32_t start, std::uint32_t size, std::optional<std::int32_t> fixedBank);
    void assumeLayout();

    RomRegion prg_;
    bool assumed_ = false;
    std::int64_t bankSize_ = 0;
    std::int32_t bankCount_ = 0;
    std::array<Window, 4> windows_{};
    int windowCount_ = 0;
};

// A bank as the CPU texts name it: two hex digits ("0F").
QString bankCaption(std::int32_t bank);
// "$8BB3" without banks, "$8BB3 (bank 03)" in a switchable window, "$E8BD (bank 0F, fixed)" in a fixed one.
QString cpuLocationText(const CpuLocation& location);
// The same text appended to out, making no string of its own (Find All's Copy writes 100,000 rows).
void appendCpuLocationText(QString& out, const CpuLocation& location);

// The board's name for a mapper known here ("MMC3"); nothing for others.
std::optional<QString> mapperName(int mapper);

// The size of the CHR banks a mapper switches.
std::int64_t chrBankSize(int mapper);
// The CHR bank a byte of CHR ROM lies in; nothing outside a known CHR ROM.
std::optional<std::int32_t> chrBankOf(const InesHeader& header, std::int64_t offset);
