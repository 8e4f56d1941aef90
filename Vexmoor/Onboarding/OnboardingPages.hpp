#pragma once

#include "Vexmoor/Onboarding/OnboardingStep.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class OnboardingModel;
struct CubaseStatus;

// A note under a page's texts.
struct OnboardingNote {
    enum class Style { info, warning, problem };
    std::string text;
    Style style = Style::info;
    friend bool operator==(const OnboardingNote&, const OnboardingNote&) = default;
};

// What a page's buttons do.
enum class OnboardingAction { installScript, checkConnection, requestAccess, openAccessibilitySettings, buildMenuMap };

struct OnboardingButton {
    std::string title;
    OnboardingAction action = OnboardingAction::installScript;
    bool isEnabled = true;
    friend bool operator==(const OnboardingButton&, const OnboardingButton&) = default;
};

// One element of a step's page, top to bottom; absent elements are left
// out of the list.
struct OnboardingElement {
    enum class Kind {
        text,            // `text`, secondary when `isSecondary`
        note,            // `note`
        labelledRow,     // `text` as the label, `value`
        buttonRow,       // `buttons`, a progress indicator, then `note` when set
        statusRow,       // a progress indicator when `showsProgress`, then `text`
        hotkeyRecorder,  // the palette hot key, with `problem`
    };
    Kind kind = Kind::text;
    std::string text;
    std::string value;
    bool isSecondary = false;
    std::optional<OnboardingNote> note;
    std::vector<OnboardingButton> buttons;
    bool showsProgress = false;
    std::optional<std::string> problem;
    friend bool operator==(const OnboardingElement&, const OnboardingElement&) = default;
};

// The footer of the setup window for the step shown.
struct OnboardingFooter {
    bool showsBack = false;
    std::string forwardTitle;  // Next, Skip or Done
    bool forwardFinishes = false;
    friend bool operator==(const OnboardingFooter&, const OnboardingFooter&) = default;
};

// What each setup page shows, from the model alone.
namespace OnboardingPages {

std::vector<OnboardingElement> elements(const OnboardingModel& model, OnboardingStep step);
// The page's heading: what the step asks of the user, or only the step's
// name where this desktop cannot do it.
std::string heading(const OnboardingModel& model, OnboardingStep step);
OnboardingFooter footer(const OnboardingModel& model);
// "Cubase 14.0.20 is running.", or the major version without a version text.
std::string runningText(const CubaseStatus& cubase);

}  // namespace OnboardingPages
}  // namespace vexmoor
