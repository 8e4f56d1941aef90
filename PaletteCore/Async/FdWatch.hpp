#pragma once

#include <functional>
#include <memory>

namespace vexmoor {

namespace detail {
struct WatchState;
struct WatchSlotGuard;
}  // namespace detail

// The caller's side of one descriptor watch (Executor::watch): the watch
// stands until remove() or until the handle goes. Executor thread only.
class FdWatch {
public:
    FdWatch() = default;
    FdWatch(FdWatch&& other) noexcept = default;
    FdWatch& operator=(FdWatch&& other) noexcept;
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;
    ~FdWatch() { remove(); }

    // Ends the watch. Safe from inside the watch's own function, which stays
    // alive until it returns; a second call does nothing.
    void remove();
    bool isActive() const;

private:
    friend class WatchSlot;
    explicit FdWatch(std::shared_ptr<detail::WatchState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::WatchState> state_;
};

// The executor's side of one watch. Copies share the watch; when the last
// copy goes, the function is destroyed and the handle's remove() no longer
// reaches the executor.
class WatchSlot {
public:
    // `onRemove` runs once, when the handle ends the watch: the executor then
    // stops polling for it.
    WatchSlot(std::function<void()> fn, std::function<void()> onRemove);

    // The one handle of this watch.
    FdWatch handle() const;
    // Runs the function while the watch stands; false once it was removed.
    bool invoke();
    bool isActive() const;
    // Tells copies of one watch apart from another watch on the same descriptor.
    const void* identity() const { return guard_.get(); }

private:
    std::shared_ptr<detail::WatchSlotGuard> guard_;
};

}  // namespace vexmoor
