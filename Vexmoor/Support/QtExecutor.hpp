#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"

#include <memory>

namespace vexmoor {

// The main thread's executor in the app: posts, timers and descriptor
// watches all run on Qt's event loop, so the engine, the session and the
// socket server share the GUI thread with the widgets.
//
// Create it on the thread that runs the Qt event loop, after the
// application object; it belongs to that thread. Timers keep their
// deadlines on the boot-time clock and are re-armed when Qt's timer wakes
// them early. An exception that escapes a function is logged and dropped:
// it must never unwind through Qt's event loop.
class QtExecutor final : public Executor {
public:
    QtExecutor();
    ~QtExecutor() override;
    QtExecutor(const QtExecutor&) = delete;
    QtExecutor& operator=(const QtExecutor&) = delete;

    void post(Function fn) override;
    TimerHandle postAfter(Duration delay, Function fn) override;
    FdWatch watch(int fd, FdEvent event, Function fn) override;
    bool isCurrent() const override;

    // Timers set and not yet fired or swept (cancelled ones are swept when
    // the next one fires).
    std::size_t scheduledTimerCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor
