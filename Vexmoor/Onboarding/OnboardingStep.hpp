#pragma once

#include "PaletteCore/Support/EnumNames.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The setup steps, in the order of the step list and of Next and Back.
enum class OnboardingStep { cubase, script, connect, accessibility, hotkey, menuMap };

template <>
struct EnumTraits<OnboardingStep> {
    static constexpr std::string_view typeName = "OnboardingStep";
    static constexpr EnumCase<OnboardingStep> cases[] = {
        {OnboardingStep::cubase, "cubase"},
        {OnboardingStep::script, "script"},
        {OnboardingStep::connect, "connect"},
        {OnboardingStep::accessibility, "accessibility"},
        {OnboardingStep::hotkey, "hotkey"},
        {OnboardingStep::menuMap, "menuMap"},
    };
};

namespace OnboardingSteps {

inline constexpr std::array<OnboardingStep, 6> allCases = {
    OnboardingStep::cubase,        OnboardingStep::script, OnboardingStep::connect,
    OnboardingStep::accessibility, OnboardingStep::hotkey, OnboardingStep::menuMap,
};

// An optional step is marked so in the list and offers Skip while not done.
bool isOptional(OnboardingStep step);
std::optional<OnboardingStep> after(OnboardingStep step);
std::optional<OnboardingStep> before(OnboardingStep step);

// The step's title in the list, its page heading and its header symbol.
std::string title(OnboardingStep step);
std::string heading(OnboardingStep step);
std::string_view symbol(OnboardingStep step);

}  // namespace OnboardingSteps
}  // namespace vexmoor
