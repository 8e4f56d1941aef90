#include "PaletteCore/Async/FdWatch.hpp"

#include <utility>

namespace vexmoor {

namespace detail {

struct WatchState {
    std::function<void()> fn;
    std::function<void()> onRemove;
    bool active = true;
    int running = 0;

    // Emptied before the old function is destroyed: destroying it may reach
    // back into this watch.
    void dropFunction() { auto gone = std::exchange(fn, nullptr); }

    // The function is destroyed once no call of it is under way.
    void deactivate() {
        active = false;
        if (running == 0) dropFunction();
    }
};

struct WatchSlotGuard {
    WatchSlotGuard(std::function<void()> fn, std::function<void()> onRemove) : state(std::make_shared<WatchState>()) {
        state->fn = std::move(fn);
        state->onRemove = std::move(onRemove);
    }
    ~WatchSlotGuard() {
        auto gone = std::exchange(state->onRemove, nullptr);
        state->deactivate();
    }
    WatchSlotGuard(const WatchSlotGuard&) = delete;
    WatchSlotGuard& operator=(const WatchSlotGuard&) = delete;

    std::shared_ptr<WatchState> state;
};

}  // namespace detail

FdWatch& FdWatch::operator=(FdWatch&& other) noexcept {
    if (this != &other) {
        remove();
        state_ = std::move(other.state_);
    }
    return *this;
}

void FdWatch::remove() {
    auto state = std::move(state_);
    if (!state || !state->active) return;
    state->deactivate();
    if (auto onRemove = std::exchange(state->onRemove, nullptr)) onRemove();
}

bool FdWatch::isActive() const { return state_ && state_->active; }

WatchSlot::WatchSlot(std::function<void()> fn, std::function<void()> onRemove)
    : guard_(std::make_shared<detail::WatchSlotGuard>(std::move(fn), std::move(onRemove))) {}

FdWatch WatchSlot::handle() const { return FdWatch(guard_->state); }

bool WatchSlot::invoke() {
    // Held here, not through the guard: the function may drop the
    // executor's last copy of this slot while it runs.
    auto state = guard_->state;
    if (!state->active) return false;
    ++state->running;
    struct Done {
        detail::WatchState& state;
        ~Done() {
            if (--state.running == 0 && !state.active) state.dropFunction();
        }
    } done{*state};
    state->fn();
    return true;
}

bool WatchSlot::isActive() const { return guard_->state->active; }

}  // namespace vexmoor
