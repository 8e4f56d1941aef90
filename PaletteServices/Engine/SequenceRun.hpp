#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteServices/Engine/EngineScheduler.hpp"
#include "PaletteServices/Engine/ScriptLink.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// One running multi-step execution: its progress, why it stops, its pause
// and the requests it may still have in the script's queue. Never reused.
// Main thread only; shared, since a pause's timer holds it weakly.
class SequenceRun : public std::enable_shared_from_this<SequenceRun> {
public:
    // The first reason set wins.
    struct StopReason {
        enum class Kind { failed, cancelled };
        Kind kind = Kind::cancelled;
        PaletteErrorCode code = PaletteErrorCode::cancelled;  // for failed

        static StopReason failed(PaletteErrorCode code) { return {Kind::failed, code}; }
        static StopReason cancelled() { return {Kind::cancelled, PaletteErrorCode::cancelled}; }
        friend bool operator==(const StopReason&, const StopReason&) = default;
    };

    SequenceRun(std::string title, std::int64_t total) : title_(std::move(title)), total_(total) {}
    SequenceRun(const SequenceRun&) = delete;
    SequenceRun& operator=(const SequenceRun&) = delete;

    const std::string& title() const { return title_; }
    std::int64_t total() const { return total_; }
    // 1-based; never above total().
    std::int64_t step() const { return step_; }
    void setStep(std::int64_t step) { step_ = std::min(step, total_); }
    const std::optional<StopReason>& stopReason() const { return stopReason_; }
    bool isPausing() const { return wait_.has_value(); }
    const std::vector<ScriptLink::TicketPtr>& tickets() const { return tickets_; }

    // Keeps the ticket, forgetting those already answered.
    void sent(ScriptLink::TicketPtr ticket);
    // Sets the reason unless one is set, and ends a pause at once.
    void stop(StopReason reason);
    // Returns after `milliseconds`, or as soon as the run stops.
    Task<void> pause(std::int64_t milliseconds, EngineScheduler& scheduler);
    // Ends a pause early; nothing when none runs.
    void endPause();

private:
    struct Wait {
        CompletionSource<void> resume;
        ScheduledAction timer;
    };

    const std::string title_;
    const std::int64_t total_;
    std::int64_t step_ = 1;
    std::optional<StopReason> stopReason_;
    std::optional<Wait> wait_;
    std::vector<ScriptLink::TicketPtr> tickets_;
};

}  // namespace vexmoor
