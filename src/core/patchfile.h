#pragma once

// A patch file of any format the program reads, applied to the document.

#include "romchange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class RomDocument;

struct PatchPlan {
    enum class Status {
        Ready,           // change holds what the patch does
        Unchanged,       // the patch changes nothing in these bytes
        AlreadyApplied,  // the bytes are the patch's result already
        Refused,         // reason says why
    };
    Status status = Status::Refused;
    std::optional<RomChange> change;
    QString reason;
};

// What the patch would do to bytes, the whole file checked first; its format
// is told by its first bytes. A result longer than maxLength is refused.
[[nodiscard]] PatchPlan planPatch(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> bytes,
                                  std::size_t maxLength);

// What applying a patch came to.
struct PatchResult {
    enum class Status { Applied, Unchanged, AlreadyApplied, Refused };
    Status status = Status::Refused;
    QString reason;          // why it was refused
    std::int32_t first = 0;  // the byte to show, once applied
};

// planPatch over the document's bytes, then the change as one step of its
// history; anything but a change to make records nothing.
[[nodiscard]] PatchResult applyPatch(RomDocument& document, std::span<const std::uint8_t> patch);
