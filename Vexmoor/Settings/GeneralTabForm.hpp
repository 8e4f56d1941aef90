#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class SettingsModel;

// What the General tab shows for the model's current state: which rows and
// notes exist and which controls are on or enabled. Texts are localized.
struct GeneralTabForm {
    std::vector<std::string> sections;  // header texts, in order
    std::optional<std::string> paletteProblem;
    std::optional<std::string> runAgainProblem;
    std::optional<std::string> scopeWarning;
    bool launchAtLoginOn = false;
    bool launchAtLoginEnabled = true;
    std::optional<std::string> launchAtLoginNote;
    bool showsLoginItemsButton = false;
    std::optional<std::string> menuBarIconNote;
    bool showsRestartRow = false;
    bool showsRestartButton = false;

    static GeneralTabForm of(const SettingsModel& model);
    friend bool operator==(const GeneralTabForm&, const GeneralTabForm&) = default;
};

// The tab's writes. Each reports a refused write on the model's banner and
// then reads the engine's copy back, so the controls show what is stored.
namespace GeneralTabActions {

// None is ignored: the palette always keeps a hot key.
void setPaletteHotkey(SettingsModel& model, const std::optional<KeyCombo>& combo);
// None removes the Run Again hot key.
void setRunAgainHotkey(SettingsModel& model, const std::optional<KeyCombo>& combo);
void setLaunchAtLogin(SettingsModel& model, bool on);

}  // namespace GeneralTabActions
}  // namespace vexmoor
