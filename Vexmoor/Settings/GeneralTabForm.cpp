/*
 * Builds the General tab's form from the model's settings, engine status and system facts, and
 * holds the tab's actions, which write through the model. `of` decides which sections exist, which
 * problems and notes show, and the state of the login and restart controls. The actions change the
 * settings file or the engine and then let the model announce the change.
 */
#include "Vexmoor/Settings/GeneralTabForm.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

namespace vexmoor {

GeneralTabForm GeneralTabForm::of(const SettingsModel& model) {
    const Settings& settings = model.settings();
    const EngineStatus& status = model.status();
    GeneralTabForm form;
    // No software updater exists on this platform unless one is handed in.
    form.sections = {L("Palette shortcut"), L("Run Again"), L("Startup"), L("Language"), L("Notices")};
    // When an updater exists, Updates is appended as the last section.
    if (model.system().updater) form.sections.push_back(L("Updates"));

    // Each shortcut's registration problem is checked separately for its own purpose.
    form.paletteProblem = HotkeyOwnership::registrationProblem(HotkeyStatus::Purpose::palette(), status);
    form.runAgainProblem = HotkeyOwnership::registrationProblem(HotkeyStatus::Purpose::runAgain(), status);
    if (settings.hotkeyScope == Settings::HotkeyScope::running)
        form.scopeWarning = L("The shortcut is taken in every app while Cubase runs. With another app in front, the "
                              "selection, window and availability are unknown.");

    form.launchAtLoginOn = model.isLaunchAtLoginOn();
    // The toggle is disabled only when the app is not installed. Requires-approval keeps it
    // enabled but adds the note and the Login Items button.
    form.launchAtLoginEnabled = status.launchAtLogin != LaunchAtLoginStatus::notInstalled;
    switch (status.launchAtLogin) {
        case LaunchAtLoginStatus::requiresApproval:
            form.launchAtLoginNote = L("Allow Vexmoor in System Settings › General › Login Items.");
            form.showsLoginItemsButton = true;
            break;
        case LaunchAtLoginStatus::notInstalled:
            form.launchAtLoginNote = L("Move Vexmoor to the Applications folder first.");
            break;
        case LaunchAtLoginStatus::enabled:
        case LaunchAtLoginStatus::disabled: break;
    }
    if (!model.isMenuBarIconVisible())
        form.menuBarIconNote = L("To reach these settings without the icon, open Vexmoor again from Finder or Spotlight.");

    // A language differing from the one the app launched with needs a restart. The button is
    // offered only when the app can relaunch itself.
    form.showsRestartRow = model.language() != model.system().launchLanguage;
    form.showsRestartButton = form.showsRestartRow && model.system().canRelaunch;
    return form;
}

namespace GeneralTabActions {

void setPaletteHotkey(SettingsModel& model, const std::optional<KeyCombo>& combo) {
    // An empty combo is ignored, so the palette shortcut cannot be cleared, whereas the Run Again
    // setter below stores an empty combo as cleared.
    if (!combo) return;
    model.writeSettings([&](Settings& s) { s.hotkey = *combo; });
}

void setRunAgainHotkey(SettingsModel& model, const std::optional<KeyCombo>& combo) {
    model.writeSettings([&](Settings& s) { s.runAgainHotkey = combo; });
}

void setLaunchAtLogin(SettingsModel& model, bool on) {
    // The engine call runs inside `save`, which reports a failure on the banner instead of
    // throwing it out of this action.
    model.save([&] { model.engine().setLaunchAtLogin(on); });
    // Also after a failure: the toggle follows what the system reports.
    model.setStatus(model.engine().status());
}

}  // namespace GeneralTabActions
}  // namespace vexmoor
