#pragma once

// BPS patches, the format ROM hacks are shared in now: "BPS1", then numbers
// for the source's size, the target's size and the metadata's size, the
// metadata, the actions that write the target from start to end, and three
// little-endian CRC32s: of the source, of the target and of the patch itself
// (every byte before that last one). A patch tells so whether it is applied
// to the ROM it was made for.

#include "patchfile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// zlib's CRC32 of the bytes.
[[nodiscard]] std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

// A BPS number: seven bits a byte, least significant first, the last byte
// marked by its top bit, each further byte counting one more (so no number
// has two encodings).
void appendBpsNumber(std::vector<std::uint8_t>& out, std::uint64_t value);
// The number at `at`, which moves past it; nothing when it runs past end or
// is too large for 64 bits.
[[nodiscard]] std::optional<std::uint64_t> readBpsNumber(std::span<const std::uint8_t> bytes, std::size_t& at);

struct MadeBpsPatch {
    enum class Status {
        Made,
        Same,  // same bytes, same length: there is nothing to write
    };
    Status status = Status::Same;
    std::vector<std::uint8_t> bytes;  // the patch file, for Status::Made
    std::size_t changedBytes = 0;     // bytes that differ from the original or lie past its end
};

// The patch that turns original into modified: SourceRead for unchanged runs,
// TargetRead for changed ones, and TargetCopy for repeated bytes inside them.
[[nodiscard]] MadeBpsPatch makeBpsPatch(std::span<const std::uint8_t> original,
                                        std::span<const std::uint8_t> modified);

// What the patch would do to bytes, the whole file checked before: its own
// CRC, a result longer than maxLength, a patch that changes nothing or is
// applied already, the source's size and CRC, every action, and the result's
// CRC, in that order.
[[nodiscard]] PatchPlan planBpsPatch(std::span<const std::uint8_t> patchBytes, std::span<const std::uint8_t> bytes,
                                     std::size_t maxLength);
