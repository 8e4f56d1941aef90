/*
 * Gives the settings UI its text for shortcut problems: why the engine could not register a
 * hotkey, which existing use a combination collides with, and why a combination is refused
 * outright. conflict checks in a fixed order: the palette hotkey, Run Again, Stop, the quick
 * actions, then the keys the open palette reads itself. The first match decides the message.
 */
#include "Vexmoor/Controls/HotkeyOwnership.hpp"

#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "Vexmoor/Support/PaletteKeyTranslator.hpp"

namespace vexmoor::HotkeyOwnership {

using Kind = HotkeyStatus::Purpose::Kind;

std::optional<std::string> registrationProblem(const HotkeyStatus::Purpose& purpose, const EngineStatus& status) {
    for (const auto& entry : status.hotkeys) {
        if (!(entry.purpose == purpose)) continue;
        // A registered entry, or one without an error status, gives no problem, and only the first
        // entry with a matching purpose is consulted.
        if (entry.isRegistered || !entry.errorStatus) return std::nullopt;
        return ErrorText::describe(HotKeyError(*entry.errorStatus));
    }
    return std::nullopt;
}

std::optional<std::string> conflict(const KeyCombo& combo, const Settings& settings,
                                    const HotkeyStatus::Purpose& excluding) {
    // excluding names the shortcut being edited, so a combination never conflicts with its own
    // current slot.
    if (excluding.kind != Kind::palette && settings.hotkey == combo) return L("Already used to open the palette.");
    if (excluding.kind != Kind::runAgain && settings.runAgainHotkey && *settings.runAgainHotkey == combo)
        return L("Already used by Run Again.");
    if (excluding.kind != Kind::stop && settings.stopHotkey == combo)
        return L("Already used to stop a running sequence.");
    for (const auto& quickAction : settings.quickActions) {
        if (!(quickAction.hotkey == combo)) continue;
        // A quick action with the excluded id is skipped and the loop goes on, so another quick
        // action with the same combination still conflicts.
        const bool isItself = excluding.kind == Kind::quickAction && excluding.quickActionID == quickAction.id;
        if (!isItself) return L("Already used by another quick action.");
    }
    // The palette's key handling in search mode is consulted; any combination it maps to an action
    // is taken.
    const auto action = PaletteKeyTranslator::action(combo.keyCode, combo.modifiers, PaletteMode::search(), false);
    if (action) {
        const bool isStopKey = action->kind == PaletteKeyAction::Kind::key && action->key.kind == PaletteKey::Kind::stop;
        // The key the palette uses to stop may be given to the stop hotkey, and to no other
        // purpose.
        if (!(isStopKey && excluding.kind == Kind::stop)) return L("The palette uses this shortcut while it is open.");
    }
    return std::nullopt;
}

std::string rejectionText(HotkeyRejection rejection) {
    switch (rejection) {
        case HotkeyRejection::noModifier:
            return L("A shortcut needs a modifier key such as ⌘ or ⌃.");
        case HotkeyRejection::optionOnly:
            return L("macOS does not allow ⌥ as the only modifier. Add ⌘ or ⌃.");
        case HotkeyRejection::optionShiftOnly:
            return L("macOS does not allow ⌥⇧ as the only modifiers. Add ⌘ or ⌃.");
    }
    return {};
}

}  // namespace vexmoor::HotkeyOwnership
