// Any bytes as a BPS patch: a refusal with a reason, or a change within the
// length limit whose result has the patch's target CRC and that takes itself
// back exactly. The input is also read sealed, with its own CRC and the
// source's right, so that the actions are reached. The same bytes as an
// original and an edited buffer: the patch made from them gives the one from
// the other, and is already applied to the result.
#include "bps.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Small, so that the length limit is reached often and each run stays quick.
constexpr std::size_t Limit = 1 << 16;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

Bytes pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

std::uint32_t le32At(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + std::size_t(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

void readAsPatch(const Bytes& patch, const Bytes& source)
{
    const PatchPlan plan = planBpsPatch(patch, source, Limit);
    switch (plan.status) {
    case PatchPlan::Status::Refused:
        check(!plan.reason.isEmpty() && !plan.change);
        return;
    case PatchPlan::Status::Unchanged:
    case PatchPlan::Status::AlreadyApplied:
        check(plan.reason.isEmpty() && !plan.change);
        return;
    case PatchPlan::Status::Ready:
        break;
    }
    check(plan.change.has_value() && !plan.change->empty());
    const RomChange& change = *plan.change;
    check(change.oldLength() == source.size() && change.newLength() <= Limit);
    Bytes after = source;
    after.resize(change.newLength());
    change.writeNew(after);
    check(crc32Of(after) == le32At(patch, patch.size() - 8));
    after.resize(change.oldLength());
    change.writeOld(after);
    check(after == source);
}

// "BPS1" and the input, then again with the source's CRC set to that of a
// source of the size the header names, and the patch's own CRC made right.
void readInput(std::span<const std::uint8_t> input)
{
    static const Bytes small = pattern(100);
    Bytes patch = {'B', 'P', 'S', '1'};
    patch.insert(patch.end(), input.begin(), input.end());
    readAsPatch(patch, small);
    if (patch.size() < 19)
        return;
    std::size_t at = 4;
    const std::optional<std::uint64_t> sourceSize = readBpsNumber(std::span(patch).first(patch.size() - 12), at);
    if (!sourceSize || *sourceSize > Limit)
        return;
    const Bytes source = pattern(static_cast<std::size_t>(*sourceSize));
    putLe32(patch, patch.size() - 12, crc32Of(source));
    putLe32(patch, patch.size() - 4, crc32Of(std::span(patch).first(patch.size() - 4)));
    readAsPatch(patch, source);
}

// The first byte says where the input splits into the original and the edit.
void roundTrip(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    const std::size_t split = 1 + input[0] * (input.size() - 1) / 256;
    const std::span<const std::uint8_t> original = input.subspan(1, split - 1);
    const std::span<const std::uint8_t> modified = input.subspan(split);
    const MadeBpsPatch made = makeBpsPatch(original, modified);
    const bool same = std::equal(original.begin(), original.end(), modified.begin(), modified.end());
    check((made.status == MadeBpsPatch::Status::Same) == same);
    if (same)
        return;
    const PatchPlan plan = planBpsPatch(made.bytes, original, Limit);
    check(plan.status == PatchPlan::Status::Ready && plan.change.has_value());
    Bytes after(original.begin(), original.end());
    after.resize(plan.change->newLength());
    plan.change->writeNew(after);
    check(std::equal(after.begin(), after.end(), modified.begin(), modified.end()));
    check(planBpsPatch(made.bytes, after, Limit).status == PatchPlan::Status::AlreadyApplied);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    readInput(input);
    roundTrip(input);
    return 0;
}
