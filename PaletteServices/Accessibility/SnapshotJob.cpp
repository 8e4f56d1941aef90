#include "PaletteServices/Accessibility/SnapshotJob.hpp"

namespace vexmoor {
namespace {

std::optional<bool> stateOf(const std::map<SelectionIndicator, bool>& indicators, SelectionIndicator indicator) {
    const auto found = indicators.find(indicator);
    if (found == indicators.end()) return std::nullopt;
    return found->second;
}

}  // namespace

AccessibilitySnapshot SnapshotJob::Progress::snapshot() const {
    return {
        .isCubaseFrontmost = true,
        .selection = selectionKind({
            .somethingSelected = stateOf(indicators, SelectionIndicator::somethingSelected),
            .audioSelected = stateOf(indicators, SelectionIndicator::audioSelected),
            .midiSelected = stateOf(indicators, SelectionIndicator::midiSelected),
        }),
        .window = window,
        .windowTitle = windowTitle,
        .lastUndo = lastUndo,
        .isComplete = isComplete,
        .isStale = false,
    };
}

void SnapshotJob::recordIndicator(SelectionIndicator indicator, bool isEnabled) {
    std::lock_guard lock(mutex_);
    progress_.indicators[indicator] = isEnabled;
}

void SnapshotJob::recordWindow(std::string title, WindowKind kind) {
    std::lock_guard lock(mutex_);
    progress_.windowTitle = std::move(title);
    progress_.window = kind;
}

void SnapshotJob::recordLastUndo(std::string title) {
    std::lock_guard lock(mutex_);
    progress_.lastUndo = std::move(title);
}

AccessibilitySnapshot SnapshotJob::complete() {
    std::lock_guard lock(mutex_);
    progress_.isComplete = true;
    return progress_.snapshot();
}

void SnapshotJob::signalDone() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    doneSignal_.notify_all();
}

void SnapshotJob::wait(BootClock::time_point deadline, const Clock& clock) {
    const auto remaining = deadline - clock.monotonicNow();
    if (remaining <= BootClock::duration::zero()) return;
    std::unique_lock lock(mutex_);
    doneSignal_.wait_for(lock, remaining, [this] { return done_; });
}

AccessibilitySnapshot SnapshotJob::snapshot() const {
    std::lock_guard lock(mutex_);
    return progress_.snapshot();
}

}  // namespace vexmoor
