#include "PaletteCore/Engine/ExecutionRequest.hpp"

#include "PaletteCore/Support/Hashing.hpp"

#include <algorithm>

namespace vexmoor {

ExecutionRequest::Origin ExecutionRequest::Origin::palette(std::optional<std::string> query, UsageContext context) {
    return Palette{std::move(query), context};
}

std::int64_t ExecutionRequest::clampedTimes(std::int64_t times) { return std::clamp(times, minTimes, maxTimes); }

}  // namespace vexmoor

using vexmoor::hashFields;

std::size_t std::hash<vexmoor::ExecutionRequest::Origin>::operator()(
    const vexmoor::ExecutionRequest::Origin& origin) const noexcept {
    const std::size_t kind = origin.value().index();
    if (const auto* palette = origin.as<vexmoor::ExecutionRequest::Origin::Palette>())
        return hashFields(kind, palette->query, palette->context);
    return kind;
}

std::size_t std::hash<vexmoor::ExecutionRequest>::operator()(const vexmoor::ExecutionRequest& r) const noexcept {
    return hashFields(r.ref, r.placement, r.times, r.processAudio, r.origin);
}

std::size_t std::hash<vexmoor::LastRun>::operator()(const vexmoor::LastRun& run) const noexcept {
    return hashFields(run.request, run.title, run.date.time_since_epoch().count());
}

std::size_t std::hash<vexmoor::SequenceProgress>::operator()(const vexmoor::SequenceProgress& p) const noexcept {
    return hashFields(p.title, p.step, p.total);
}
