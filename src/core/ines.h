#pragma once

// The 16-byte header most NES ROM images start with (iNES, and its extension
// NES 2.0): "NES" 0x1A, the PRG ROM size in 16 KiB units, the CHR ROM size in
// 8 KiB units, two bytes of flags and mapper nibbles, and in NES 2.0 the high
// bits of the mapper and of both sizes. The file then holds an optional
// 512-byte trainer, the PRG ROM, the CHR ROM and whatever follows them.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::int32_t InesHeaderSize = 16;
inline constexpr std::int32_t InesTrainerSize = 512;
inline constexpr std::int64_t PrgUnit = 16384;
inline constexpr std::int64_t ChrUnit = 8192;

enum class InesFormat {
    None,     // shorter than the header, or no "NES" 0x1A
    Ines,
    Nes20,
    Damaged,  // PRG and CHR pass the end of the file: treated as no header
};

enum class Mirroring { Horizontal, Vertical, FourScreen };

// A part of the file: not there, there where the header cannot place it, or at [start, end).
struct RomRegion {
    enum class Extent { Absent, Unknown, Known };
    Extent extent = Extent::Absent;
    std::int32_t start = 0;
    std::int32_t end = 0;

    bool known() const { return extent == Extent::Known; }
    std::int32_t size() const { return end - start; }
    bool contains(std::int64_t offset) const { return known() && offset >= start && offset < end; }
    bool operator==(const RomRegion&) const = default;
};

struct InesHeader {
    InesFormat format = InesFormat::None;
    std::int64_t damagedEnd = 0;  // Damaged: one past where PRG and CHR end

    // Sizes in bytes as the header gives them; nothing when NES 2.0 gives one
    // in its exponent form, which is not read. A PRG size of 0 is kept as 0.
    std::optional<std::int64_t> prgSize;
    std::optional<std::int64_t> chrSize;  // 0: the cartridge has CHR RAM

    // With no valid header every region is Absent. PRG is Unknown when its
    // size is 0 or not given in units (its start is still given), and then so are CHR (it follows PRG)
    // and the extra bytes. CHR RAM leaves the CHR region Absent, and so do
    // extra bytes when PRG and CHR end with the file.
    RomRegion header;
    RomRegion trainer;
    RomRegion prg;
    RomRegion chr;
    RomRegion extra;

    int mapper = 0;
    Mirroring mirroring = Mirroring::Horizontal;
    bool battery = false;
    bool hasTrainer = false;

    bool valid() const { return format == InesFormat::Ines || format == InesFormat::Nes20; }
    // Bytes at the start of the file that are header, not ROM: 16 or 0.
    std::int32_t headerLength() const { return valid() ? InesHeaderSize : 0; }
    bool operator==(const InesHeader&) const = default;
};

// The header of a file holding bytes. Reads only the first 16 bytes and the length.
InesHeader parseInesHeader(std::span<const std::uint8_t> bytes);

// What the file holds, one line each: format, PRG ROM, CHR ROM, trainer,
// mapper, mirroring, battery, extra bytes and the selected offset; with no
// valid header only the format and the selection.
QStringList romInformationLines(const InesHeader& header, std::int32_t fileSize, std::int32_t selectedOffset);

// Where the CPU sees a byte of PRG ROM: "$8BB3" while PRG fits the 32 KiB
// window whole, otherwise "$8BB3 (bank 03)" with the 16 KiB bank it lies in,
// shown at $8000 whatever window a mapper puts it in. Nothing outside a known PRG.
std::optional<QString> cpuAddressText(const InesHeader& header, std::int32_t offset);
// The same text appended to out, making no string of its own (Find All's Copy
// writes 100,000 rows); false, and out as it was, where cpuAddressText has nothing.
bool appendCpuAddressText(QString& out, const InesHeader& header, std::int32_t offset);
