#pragma once

#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexmoor::test {

// The Accessibility diagnostics' backend as answers the test sets, recording
// each call with the thread it ran on. An answer is a function so it can
// throw. The lag measurement can be held, as a real one lasts seconds: it
// then waits until released or until its stop test answers true. Thread
// safe: the handlers call it on threads of their own.
class FakeDiagnosticsBackend {
public:
    struct Call {
        std::string operation;  // "trust", "windows", "selection", "menuSnapshot", "measureLag"
        std::int32_t pid = 0;
        std::string language;  // of the table it was given
        double seconds = 0;
        std::string thread;  // the name of the thread it ran on
        friend bool operator==(const Call&, const Call&) = default;
    };

    FakeDiagnosticsBackend();

    // The backend the handlers are given; it shares this fake's answers.
    CLIDiagnosticsBackend backend() const;

    void setTrust(AccessibilityDiagnostics::TrustReport report);
    void setWindows(std::function<AccessibilityDiagnostics::WindowsReport()> answer);
    void setSelection(std::function<AccessibilityDiagnostics::SelectionReport()> answer);
    void setMenuSnapshot(std::function<MenuSnapshot()> answer);
    void setLag(std::function<std::vector<LagSample>()> answer);

    // Later lag measurements wait until released or stopped.
    void holdLag();
    void releaseLag();
    // Waits until a held measurement has begun; false after `limit`.
    bool waitUntilLagHeld(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Measurements that ended because their stop test answered true.
    int lagStoppedByTest() const;

    std::vector<Call> calls() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor::test
