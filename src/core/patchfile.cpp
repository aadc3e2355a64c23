/*
 * Turns a patch file's bytes into a planned change and hands that change to the document. The
 * leading magic picks the planner, planning only reads the bytes, and just a Ready plan reaches
 * the document.
 */
#include "patchfile.h"

#include "bps.h"
#include "ips.h"
#include "romdocument.h"

#include <algorithm>
#include <string_view>

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic)
{
    // The size test must come first, as std::equal reads magic.size() bytes: a 3-byte patch fails
    // here before a read past its end.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

PatchPlan planPatch(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> bytes, std::size_t maxLength)
{
    // By content, not by name: a patch renamed keeps its format.
    if (startsWith(patch, "BPS1"))
        return planBpsPatch(patch, bytes, maxLength);
    if (!startsWith(patch, "PATCH"))
        return {PatchPlan::Status::Refused, std::nullopt,
                QStringLiteral("the file is neither an IPS nor a BPS patch.")};
    IpsApplyPlan ips = planIpsPatch(patch, bytes, maxLength);
    if (!ips.change)
        return {PatchPlan::Status::Refused, std::nullopt, ips.reason};
    // For IPS a Ready plan thus holds a non-empty change; AlreadyApplied can come only from the
    // BPS planner.
    if (ips.change->empty())
        return {PatchPlan::Status::Unchanged, std::nullopt, {}};
    return {PatchPlan::Status::Ready, std::move(ips.change), {}};
}

PatchResult applyPatch(RomDocument& document, std::span<const std::uint8_t> patch)
{
    PatchPlan plan = planPatch(patch, document.bytes().span(), static_cast<std::size_t>(MaxRomFileSize));
    switch (plan.status) {
    case PatchPlan::Status::Refused:
        return {PatchResult::Status::Refused, plan.reason};
    case PatchPlan::Status::Unchanged:
        return {PatchResult::Status::Unchanged, {}};
    case PatchPlan::Status::AlreadyApplied:
        return {PatchResult::Status::AlreadyApplied, {}};
    // The one status that goes on, since plan.change is dereferenced below.
    case PatchPlan::Status::Ready:
        break;
    }
    const std::optional<std::int32_t> first = document.applyChange(std::move(*plan.change), QStringLiteral("Apply Patch"));
    // Even a Ready plan ends as Unchanged when applyChange returns no offset.
    if (!first)
        return {PatchResult::Status::Unchanged, {}};
    return {PatchResult::Status::Applied, {}, *first};
}
