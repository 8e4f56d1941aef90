/*
 * Derives the script's reload mode and summary from the engine status and runs the Cubase tab's
 * long jobs. Each job locks the weak model only briefly to get the shared engine, builds its task
 * through the model's `perform`, and awaits it without holding the model. It then refreshes the
 * status only if the model is still alive. The job bodies capture the engine by shared pointer, so
 * the engine stays alive through the await even if the window closes.
 */
#include "Vexmoor/Settings/CubaseTabJobs.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/MenuMapCoverage.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"

namespace vexmoor::CubaseTabJobs {
namespace {

using Job = SettingsModel::Job;

// An already finished task, returned in place of a job when the model is gone, so callers still
// have something to await.
Task<void> cubaseNoJob() { co_return; }

// Builds the map and keeps its result for the banner after the refresh.
Task<void> buildMenuMapKeeping(std::shared_ptr<PaletteEngineAPI> engine,
                               std::shared_ptr<std::optional<MenuMapStatus>> result) {
    *result = co_await engine->buildMenuMap();
}

// The runner's task for `job`, made while the model is held and awaited
// after it is let go.
template <class Body>
Task<void> cubaseJobTask(const std::weak_ptr<SettingsModel>& weak, Job job, std::optional<std::string> success,
                         Body body) {
    auto model = weak.lock();
    // A model that is gone is not revived later, so any `model` looked up earlier from the same
    // weak pointer was empty too.
    if (!model) return cubaseNoJob();
    return model->perform(job, std::move(success), std::move(body));
}

// Does nothing once the model is gone.
void refreshCubaseStatus(const std::weak_ptr<SettingsModel>& weak, EngineChange change) {
    if (auto model = weak.lock()) model->engineDidChange(change);
}

}  // namespace

std::optional<ScriptReload> scriptReload(const EngineStatus& status) {
    // No reload is pending unless the script asks for one or the connection reports an outdated
    // script.
    if (!status.script.needsReload && status.connection != ConnectionState::scriptOutdated) return std::nullopt;
    // Only a connected session can reload from the app. For example, a script needing a reload
    // while the connection is outdated gives `manual`.
    return status.connection == ConnectionState::connected ? ScriptReload::fromApp : ScriptReload::manual;
}

std::string scriptSummary(const EngineStatus& status) {
    // Checks in priority order: not installed comes before a pending reload, which comes before
    // the plain connection text.
    if (!status.script.isInstalled) return L("The MIDI Remote script is not installed.");
    if (status.script.needsReload) return L("A newer script is installed: reload scripts in MIDI Remote Manager.");
    return SettingsText::connection(status.connection);
}

Task<void> installScript(std::weak_ptr<SettingsModel> weak) {
    {
        auto model = weak.lock();
        if (!model) co_return;
        // The first installation goes through the setup guide.
        if (!model->status().script.isInstalled) {
            model->engine().perform(AppAction::showHelp);
            // The guide replaces the job: nothing runs under the job runner, and no status refresh
            // follows.
            co_return;
        }
    }
    std::shared_ptr<PaletteEngineAPI> engine;
    // If the model is gone here, `engine` stays empty and `cubaseJobTask` returns the finished
    // no-job task.
    if (auto model = weak.lock()) engine = model->sharedEngine();
    auto job = cubaseJobTask(weak, Job::installScript, L("The script was reinstalled."),
                             [engine] { return engine->installScript(); });
    co_await std::move(job);
    refreshCubaseStatus(weak, EngineChange::status());
}

Task<void> optimizeHotCommands(std::weak_ptr<SettingsModel> weak) {
    std::shared_ptr<PaletteEngineAPI> engine;
    if (auto model = weak.lock()) engine = model->sharedEngine();
    if (!engine) co_return;
    auto job = cubaseJobTask(weak, Job::optimizeHotCommands,
                             L("The most used commands now run faster. Reload scripts in MIDI Remote Manager."),
                             [engine] { return engine->optimizeHotCommands(); });
    co_await std::move(job);
    refreshCubaseStatus(weak, EngineChange::status());
}

Task<void> buildMenuMap(std::weak_ptr<SettingsModel> weak) {
    std::shared_ptr<PaletteEngineAPI> engine;
    if (auto model = weak.lock()) engine = model->sharedEngine();
    if (!engine) co_return;
    // Shared between the body and this coroutine. It stays empty unless the build returned a
    // status.
    auto result = std::make_shared<std::optional<MenuMapStatus>>();
    auto job = cubaseJobTask(weak, Job::buildMenuMap, std::nullopt,
                             [engine, result] { return buildMenuMapKeeping(engine, result); });
    co_await std::move(job);
    auto model = weak.lock();
    if (!model) co_return;
    // Status and catalog are refreshed before the banner is set.
    model->engineDidChange(EngineChange::status() | EngineChange::catalog());
    // With no success text given to `perform`, this coverage banner is the only success message
    // for a build.
    if (*result)
        model->setBanner(SettingsModel::Banner::make(SettingsModel::Banner::Kind::success,
                                                     SettingsText::menuMapCoverage(**result)));
}

Task<void> openMIDIRemoteManager(std::weak_ptr<SettingsModel> weak) {
    std::shared_ptr<PaletteEngineAPI> engine;
    if (auto model = weak.lock()) engine = model->sharedEngine();
    if (!engine) co_return;
    auto job = cubaseJobTask(weak, Job::openMIDIRemoteManager, std::nullopt,
                             [engine] { return engine->openMIDIRemoteManager(); });
    // Unlike the other jobs, nothing is refreshed afterwards.
    co_await std::move(job);
}

}  // namespace vexmoor::CubaseTabJobs
