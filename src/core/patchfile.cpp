#include "patchfile.h"

#include "ips.h"
#include "romdocument.h"

PatchPlan planPatch(std::span<const std::uint8_t> patch, std::span<const std::uint8_t> bytes, std::size_t maxLength)
{
    IpsApplyPlan ips = planIpsPatch(patch, bytes, maxLength);
    if (!ips.change)
        return {PatchPlan::Status::Refused, std::nullopt, ips.reason};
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
    case PatchPlan::Status::Ready:
        break;
    }
    const std::optional<std::int32_t> first = document.applyChange(std::move(*plan.change), QStringLiteral("Apply Patch"));
    if (!first)
        return {PatchResult::Status::Unchanged, {}};
    return {PatchResult::Status::Applied, {}, *first};
}
