#pragma once

#include "PaletteCore/Async/TimerHandle.hpp"
#include "PaletteCore/Support/UUID.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

#include <chrono>
#include <functional>
#include <optional>

namespace vexmoor {

class Executor;

// The banner's automatic dismissal: a success banner goes 4 seconds after
// it was shown, unless a banner of another identity took its place first; a
// failure banner stays until dismissed or replaced. One timer, keyed by the
// banner's identity, restarted on each new banner and cancelled when the
// banner goes. Main thread only.
class BannerDismissal {
public:
    static constexpr std::chrono::seconds successLifetime{4};

    BannerDismissal(Executor& executor, std::function<void()> dismiss)
        : executor_(&executor), dismiss_(std::move(dismiss)) {}
    ~BannerDismissal() { timer_.cancel(); }
    BannerDismissal(const BannerDismissal&) = delete;
    BannerDismissal& operator=(const BannerDismissal&) = delete;

    // Call with the banner shown after every change of it.
    void show(const std::optional<SettingsModel::Banner>& banner);

private:
    Executor* executor_;
    std::function<void()> dismiss_;
    std::optional<UUID> shown_;
    TimerHandle timer_;
};

}  // namespace vexmoor
