/*
 * Orders the setup steps and gives each step its title, heading and symbol name. after and before
 * move through allCases by the index that position finds, so the order of the steps comes from
 * allCases alone. title, heading and symbol are plain switches, each giving an empty value for
 * anything outside the enum.
 */
#include "Vexmoor/Onboarding/OnboardingStep.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>

namespace vexmoor::OnboardingSteps {
namespace {

// A step that is not in allCases gives allCases.size(), which both after and before treat as
// having no neighbour.
std::size_t position(OnboardingStep step) {
    return static_cast<std::size_t>(std::find(allCases.begin(), allCases.end(), step) - allCases.begin());
}

}  // namespace

// Only these two steps are optional; the footer can offer Skip for them.
bool isOptional(OnboardingStep step) {
    return step == OnboardingStep::accessibility || step == OnboardingStep::menuMap;
}

std::optional<OnboardingStep> after(OnboardingStep step) {
    const std::size_t n = position(step);
    // For the last step n + 1 equals the size, so no step follows it; an unlisted step is caught
    // by the same test.
    if (n + 1 >= allCases.size()) return std::nullopt;
    return allCases[n + 1];
}

std::optional<OnboardingStep> before(OnboardingStep step) {
    const std::size_t n = position(step);
    // The first step and an unlisted step have no step before them.
    if (n == 0 || n >= allCases.size()) return std::nullopt;
    return allCases[n - 1];
}

std::string title(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::cubase:
            return L("Cubase");
        case OnboardingStep::script:
            return L("Script");
        case OnboardingStep::connect:
            return L("Connect");
        case OnboardingStep::accessibility:
            return L("Accessibility");
        case OnboardingStep::hotkey:
            return L("Shortcut");
        case OnboardingStep::menuMap:
            return L("Menu map");
    }
    return {};
}

std::string heading(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::cubase:
            return L("Find Cubase");
        case OnboardingStep::script:
            return L("Install the MIDI Remote script");
        case OnboardingStep::connect:
            return L("Load the script in Cubase");
        case OnboardingStep::accessibility:
            return L("Allow Accessibility");
        case OnboardingStep::hotkey:
            return L("Choose the palette shortcut");
        case OnboardingStep::menuMap:
            return L("Map Cubase's menus");
    }
    return {};
}

// The symbol name for each step's picture.
std::string_view symbol(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::cubase:
            return "pianokeys";
        case OnboardingStep::script:
            return "doc.badge.plus";
        case OnboardingStep::connect:
            return "cable.connector";
        case OnboardingStep::accessibility:
            return "accessibility";
        case OnboardingStep::hotkey:
            return "command";
        case OnboardingStep::menuMap:
            return "menubar.rectangle";
    }
    return {};
}

}  // namespace vexmoor::OnboardingSteps
