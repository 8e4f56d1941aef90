#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vexmoor {

// One snapshot being read: the reader's queue writes each finding the
// moment it has it, and the caller that waits for the job reads whatever
// is there when its budget runs out. Thread safe.
class SnapshotJob {
public:
    struct Progress {
        std::map<SelectionIndicator, bool> indicators;
        WindowKind window = WindowKind::unknown;
        std::optional<std::string> windowTitle;
        std::optional<std::string> lastUndo;
        bool isComplete = false;

        // Front-most, never stale; an indicator not recorded is unknown.
        AccessibilitySnapshot snapshot() const;
    };

    void recordIndicator(SelectionIndicator indicator, bool isEnabled);
    void recordWindow(std::string title, WindowKind kind);
    void recordLastUndo(std::string title);
    // Marks the job complete and gives its snapshot.
    AccessibilitySnapshot complete();
    // Wakes the waiter.
    void signalDone();

    // Waits until the job signals or `clock` reaches `deadline`, whichever
    // comes first; at once when the deadline has passed.
    void wait(BootClock::time_point deadline, const Clock& clock);
    AccessibilitySnapshot snapshot() const;

private:
    mutable std::mutex mutex_;
    Progress progress_;
    bool done_ = false;
    std::condition_variable doneSignal_;
};

}  // namespace vexmoor
