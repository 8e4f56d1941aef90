#pragma once

#include "PaletteCore/Async/Task.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

struct EngineStatus;
class SettingsModel;

// The script's state as the Cubase and Advanced tabs show it, and the four
// long jobs of the Cubase tab. Each job runs under the model's job runner
// (once at a time, a failure as a banner) and holds the model weakly: a
// window closed meanwhile gets nothing.
namespace CubaseTabJobs {

// How a pending reload of the script in Cubase can be done.
enum class ScriptReload { fromApp, manual };

std::optional<ScriptReload> scriptReload(const EngineStatus& status);
// The one-line state of the script, localized.
std::string scriptSummary(const EngineStatus& status);

// Without an installed script this opens the setup guide instead of a job.
Task<void> installScript(std::weak_ptr<SettingsModel> model);
Task<void> optimizeHotCommands(std::weak_ptr<SettingsModel> model);
// The coverage banner comes after the tab already shows the new map.
Task<void> buildMenuMap(std::weak_ptr<SettingsModel> model);
Task<void> openMIDIRemoteManager(std::weak_ptr<SettingsModel> model);

}  // namespace CubaseTabJobs
}  // namespace vexmoor
