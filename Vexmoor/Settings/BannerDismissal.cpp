/*
 * Times out success banners once per banner identity, so repeated calls with the same banner keep
 * its first deadline.
 */
#include "Vexmoor/Settings/BannerDismissal.hpp"

#include "PaletteCore/Async/Executor.hpp"

namespace vexmoor {

void BannerDismissal::show(const std::optional<SettingsModel::Banner>& banner) {
    const std::optional<UUID> id = banner ? std::optional(banner->id) : std::nullopt;
    if (id == shown_) return;
    timer_.cancel();
    shown_ = id;
    if (!banner || banner->kind != SettingsModel::Banner::Kind::success) return;
    timer_ = executor_->postAfter(successLifetime, [this] {
        // Cleared before dismissing, so the follow-up show(nullopt) returns early.
        shown_.reset();
        dismiss_();
    });
}

}  // namespace vexmoor
