#pragma once

// IPS patches, the format ROM hacks are shared in: "PATCH", records, "EOF",
// then optionally a 3-byte length the patched file is cut to. A record is a
// 3-byte offset and a 2-byte size followed by that many bytes; size 0 makes it
// a run, a 2-byte count (never 0) and the one byte to repeat. Numbers are
// big-endian.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Offsets are three bytes: a patch reaches only the first 16 MiB.
inline constexpr std::size_t IpsAddressLimit = 0x1000000;

struct MadeIpsPatch {
    enum class Status {
        Made,
        Same,      // same bytes, same length: there is nothing to write
        TooLarge,  // a buffer is larger than IpsAddressLimit
    };
    Status status = Status::Same;
    std::vector<std::uint8_t> bytes;  // the patch file, for Status::Made
    std::size_t changedBytes = 0;     // bytes that differ from the original or lie past its end
    std::size_t records = 0;
};

// The patch that turns original into modified when applied by any patcher.
// Changes fewer than 6 unchanged bytes apart share a record, 9 or more equal
// bytes inside a change become a run record, records hold at most 65,535 bytes,
// and none starts at 0x454F46, which every reader takes for "EOF".
[[nodiscard]] MadeIpsPatch makeIpsPatch(std::span<const std::uint8_t> original,
                                        std::span<const std::uint8_t> modified);

struct IpsRecord {
    std::size_t offset = 0;
    std::size_t length = 0;              // bytes it writes
    std::span<const std::uint8_t> data;  // inside the patch's bytes; empty for a run
    std::uint8_t fill = 0;               // a run's byte
};

struct IpsPatch {
    std::vector<IpsRecord> records;        // in file order: where two overlap, the later wins
    std::optional<std::size_t> cutLength;  // the 3-byte length after "EOF"
};

struct ParsedIpsPatch {
    std::optional<IpsPatch> patch;  // nothing when the file is refused
    QString reason;                 // why it was refused
};

// Checks the whole file before anyone acts on it: a damaged one is refused
// with its reason. The records point into patchBytes.
[[nodiscard]] ParsedIpsPatch parseIpsPatch(std::span<const std::uint8_t> patchBytes);

// What a patch changes in one buffer, enough to put it in place and to take it
// back: the old and the new bytes only where they differ, the bytes a cut
// drops or a growth adds, and both lengths. Never a copy of the whole buffer.
class IpsChange {
public:
    std::size_t oldLength() const { return oldLength_; }
    std::size_t newLength() const { return newLength_; }
    bool empty() const { return stretches_.empty() && oldLength_ == newLength_; }

    // The first byte that differs; for a patch that only cuts, the new last byte.
    std::size_t firstChangedOffset() const;
    // One past the last byte written: the longer length when the length changes.
    std::size_t changedEnd() const;

    // The caller sizes the bytes first: newLength() for writeNew, oldLength()
    // for writeOld. Every byte past the shorter length is written, so storage
    // that grows need not be cleared.
    void writeNew(std::span<std::uint8_t> bytes) const;
    void writeOld(std::span<std::uint8_t> bytes) const;

    // What the change keeps, old and new bytes together.
    std::size_t heldBytes() const { return old_.size() + new_.size(); }

private:
    friend struct IpsChangeBuilder;
    // Writes the stretches from held, then the bytes held past the other length, from on.
    void write(std::span<std::uint8_t> bytes, const std::vector<std::uint8_t>& held, std::size_t from) const;
    struct Stretch {
        std::size_t offset;
        std::size_t length;
    };
    std::size_t oldLength_ = 0;
    std::size_t newLength_ = 0;
    std::vector<Stretch> stretches_;  // ascending, within both lengths
    std::vector<std::uint8_t> old_;   // each stretch's old bytes, then those past newLength
    std::vector<std::uint8_t> new_;   // each stretch's new bytes, then those past oldLength
};

struct IpsApplyPlan {
    std::optional<IpsChange> change;  // nothing when the patch is refused
    QString reason;
};

// What the patch would do to bytes. A record past their end grows them, the
// gap before it 0 as patchers leave it; a cut length shrinks them and is
// ignored when not below the length the records leave. Refused, with nothing
// planned, when the result would be longer than maxLength.
[[nodiscard]] IpsApplyPlan planIpsPatch(const IpsPatch& patch, std::span<const std::uint8_t> bytes,
                                        std::size_t maxLength);

// parseIpsPatch, then planIpsPatch: the whole file is checked before anything changes.
[[nodiscard]] IpsApplyPlan planIpsPatch(std::span<const std::uint8_t> patchBytes,
                                        std::span<const std::uint8_t> bytes, std::size_t maxLength);
