// Any bytes as an IPS patch: a refusal with a reason, or a change within the
// length limit that gives what the records say and takes itself back exactly.
// The same bytes as an original and an edited buffer: the patch made from
// them turns one into the other, also where the edit lies around 0x454F46.
#include "fuzzsupport.h"
#include "ips.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Small, so that the length limit is reached often and each run stays quick.
constexpr std::size_t Limit = 1 << 16;
constexpr std::size_t EofOffset = 0x454F46;

Bytes pattern(std::size_t size)
{
    return fillerBytes(size);
}

// The records written one after the other, as a patcher does.
Bytes applyInOrder(const IpsPatch& patch, Bytes bytes)
{
    for (const IpsRecord& r : patch.records) {
        if (bytes.size() < r.offset + r.length)
            bytes.resize(r.offset + r.length, 0);
        if (r.data.empty())
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(r.offset), r.length, r.fill);
        else
            std::copy(r.data.begin(), r.data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.offset));
    }
    if (patch.cutLength && *patch.cutLength < bytes.size())
        bytes.resize(*patch.cutLength);
    return bytes;
}

void readAsPatch(std::span<const std::uint8_t> input)
{
    static const Bytes target = pattern(1000);
    const ParsedIpsPatch parsed = parseIpsPatch(input);
    const IpsApplyPlan plan = planIpsPatch(input, target, Limit);
    if (!parsed.patch) {
        check(!parsed.reason.isEmpty() && !plan.change && plan.reason == parsed.reason);
        return;
    }
    if (!plan.change) {
        check(!plan.reason.isEmpty() && applyInOrder(*parsed.patch, target).size() > Limit);
        return;
    }
    const RomChange& change = *plan.change;
    check(change.oldLength() == target.size() && change.newLength() <= Limit);
    Bytes after = target;
    after.resize(change.newLength());
    change.writeNew(after);
    check(after == applyInOrder(*parsed.patch, target));
    check(change.empty() == (after == target));
    after.resize(change.oldLength());
    change.writeOld(after);
    check(after == target);
}

// Makes the patch, checks that it reads back whole with no record at
// 0x454F46, and returns what it says.
IpsPatch madePatch(std::span<const std::uint8_t> original, std::span<const std::uint8_t> modified,
                   std::vector<std::uint8_t>& patchBytes)
{
    MadeIpsPatch made = makeIpsPatch(original, modified);
    if (made.status == MadeIpsPatch::Status::Same) {
        check(std::equal(original.begin(), original.end(), modified.begin(), modified.end()));
        return {};
    }
    check(made.status == MadeIpsPatch::Status::Made);
    patchBytes = std::move(made.bytes);
    ParsedIpsPatch parsed = parseIpsPatch(patchBytes);
    check(parsed.patch.has_value() && parsed.patch->records.size() == made.records);
    for (const IpsRecord& r : parsed.patch->records)
        check(r.offset != EofOffset);
    return std::move(*parsed.patch);
}

// Small buffers: the first byte says where the input splits into the two.
void smallRoundTrip(std::span<const std::uint8_t> input)
{
    if (input.empty())
        return;
    const std::size_t split = 1 + input[0] * (input.size() - 1) / 256;
    const std::span<const std::uint8_t> original = input.subspan(1, split - 1);
    const std::span<const std::uint8_t> modified = input.subspan(split);
    std::vector<std::uint8_t> patchBytes;
    const IpsPatch patch = madePatch(original, modified, patchBytes);
    const Bytes after = applyInOrder(patch, Bytes(original.begin(), original.end()));
    check(std::equal(after.begin(), after.end(), modified.begin(), modified.end()));
}

// The input laid over a large buffer just before 0x454F46; two bytes move
// each buffer's end to around there. The buffers are kept from run to run and
// compared with memcmp, so a run costs little more than the patch.
void roundTripNearEof(std::span<const std::uint8_t> input)
{
    constexpr std::size_t Window = 8192;
    constexpr std::size_t Base = EofOffset - 64;
    static const Bytes original = pattern(Base + Window);
    static Bytes modified = original;
    static Bytes work = original;
    if (input.size() < 3)
        return;
    const std::size_t originalLength = EofOffset - 32 + input[1] % 64;
    const std::size_t modifiedLength =
        std::min(original.size(), EofOffset - 32 + input[2] % 64 + (input[2] >= 128 ? input.size() : 0));
    const std::span<const std::uint8_t> edit = input.subspan(3, std::min(input.size() - 3, Window - 64));
    std::copy(edit.begin(), edit.end(), modified.begin() + Base);

    const std::span<const std::uint8_t> before = std::span(original).first(originalLength);
    std::vector<std::uint8_t> patchBytes;
    const IpsPatch patch = madePatch(before, std::span(modified).first(modifiedLength), patchBytes);
    const IpsApplyPlan plan = planIpsPatch(patch, before, original.size());
    check(plan.change.has_value() && plan.change->newLength() == modifiedLength);
    plan.change->writeNew(std::span(work).first(modifiedLength));
    check(std::memcmp(work.data(), modified.data(), modifiedLength) == 0);
    plan.change->writeOld(std::span(work).first(originalLength));
    check(std::memcmp(work.data(), original.data(), originalLength) == 0);

    std::copy(original.begin() + Base, original.end(), work.begin() + Base);
    std::copy_n(original.begin() + Base, edit.size(), modified.begin() + Base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    readAsPatch(input);
    if (size > 0 && data[0] % 4 == 0)
        roundTripNearEof(input);
    else
        smallRoundTrip(input);
    return 0;
}
