#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Support/Geometry.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vexmoor {

class SerialQueue;

// Reads the bounds of a process's largest window on a queue of its own,
// one read at a time, so that the main thread never waits for the window
// list longer than its caller allows, and keeps the latest answer. Main
// thread, except the reader.
class CubaseWindowTracker {
public:
    // Runs on the tracker's queue "Vexmoor.CubaseWindowTracker".
    using BoundsReader = std::function<std::optional<Rect>(std::int32_t pid)>;
    // A landed answer; absent bounds (no window found) are an answer too.
    struct Answer {
        std::int32_t pid = 0;
        std::optional<Rect> bounds;
        friend bool operator==(const Answer&, const Answer&) = default;
    };

    // `main` is the executor of the thread that uses the tracker; answers
    // land there.
    CubaseWindowTracker(Executor& main, BoundsReader readBounds);
    // Waits for a read under way to finish on the queue; its answer is
    // dropped.
    ~CubaseWindowTracker();
    CubaseWindowTracker(const CubaseWindowTracker&) = delete;
    CubaseWindowTracker& operator=(const CubaseWindowTracker&) = delete;

    // Starts a read unless one is under way, whichever process it reads: a
    // refresh for another process is dropped, not queued.
    void refresh(std::int32_t pid);
    // Refreshes, waits at most `limit` for a read of that process, and
    // answers with the latest answer when it is that process's.
    std::optional<Rect> latestBounds(std::int32_t pid, std::chrono::nanoseconds limit);

    const std::optional<Answer>& latest() const;
    bool isReading() const;

private:
    struct WindowRead;
    struct Shared;

    Executor& main_;
    std::shared_ptr<const BoundsReader> readBounds_;
    std::shared_ptr<Shared> shared_;
    // Last: it goes first, finishing the read under way.
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vexmoor
