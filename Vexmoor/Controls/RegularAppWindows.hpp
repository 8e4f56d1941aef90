#pragma once

#include <functional>

namespace vexmoor {

// How the app shows itself: menu-bar only, or as an ordinary application.
enum class ActivationPolicy { regular, accessory };

// Counts the app's ordinary windows (settings, onboarding): the app is a
// regular application while one is open and menu-bar only otherwise. The
// desktop has no per-application Dock icon to switch, so the app's shared
// instance makes the policy switch a hook that does nothing, and its
// window controllers raise the window they show. Main thread only.
class RegularAppWindows {
public:
    RegularAppWindows(std::function<void(ActivationPolicy)> setPolicy, std::function<void()> activate);

    // The one instance of the app's window controllers: it counts, and its
    // policy switch and activation do nothing on this desktop.
    static RegularAppWindows& shared();

    // After a controller made, and before it shows, a new window.
    void windowOpened();
    // When a controller's window closes; without a matching open, nothing.
    void windowClosed();
    // Brings the app forward for a window shown again while open; the count
    // stays.
    void activateApp();

    int openCount() const { return openCount_; }

private:
    std::function<void(ActivationPolicy)> setPolicy_;
    std::function<void()> activate_;
    int openCount_ = 0;
};

}  // namespace vexmoor
