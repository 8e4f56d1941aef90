#pragma once

#include "PaletteServices/Cubase/RunningApplication.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vexmoor {

// The system's running applications, the front-most one, and notices of
// launches, terminations and activations. Main thread.
class Workspace {
public:
    // A notice may come without an application (or without a process id
    // for an activation), as the system's notices sometimes do.
    struct Observer {
        std::function<void(std::optional<RunningApplication>)> launched;
        std::function<void(std::optional<RunningApplication>)> terminated;
        std::function<void(std::optional<std::int32_t>)> activated;
    };

    // Notices reach the observer while this value lives.
    class Observation {
    public:
        Observation() = default;
        explicit Observation(std::function<void()> end) : end_(std::move(end)) {}
        Observation(Observation&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
        Observation& operator=(Observation&& other) noexcept {
            if (this != &other) {
                end();
                end_ = std::exchange(other.end_, nullptr);
            }
            return *this;
        }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { end(); }

        void end() {
            if (auto end = std::exchange(end_, nullptr)) end();
        }

    private:
        std::function<void()> end_;
    };

    virtual ~Workspace() = default;

    // In the system's order.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<std::int32_t> frontmostApplicationPID() = 0;
    // Notices come on the main thread's executor, never inside observe().
    virtual Observation observe(Observer observer) = 0;
};

}  // namespace vexmoor
