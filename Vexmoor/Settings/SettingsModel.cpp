/*
 * Keeps the settings window's copy of the engine's state, the outcome banner, the long jobs and
 * the close and quit guard. The engine's observer holds the model weakly and calls
 * engineDidChange, which reads back only the kinds of data a change names. Every field goes
 * through assign, which announces a field only when its value really differs. Writes go through
 * save, which turns any exception into a failure banner. Quits and restarts wait in pendingQuit_
 * until the tab holding unsaved work reports its answer through continueQuit or sheetAnswered.
 */
#include "Vexmoor/Settings/SettingsModel.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Persistence/StorageErrorText.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/Log.hpp"
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/MenuMapCoverage.hpp"
#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"
#include "Vexmoor/Support/AppUpdater.hpp"

namespace vexmoor {

// Each banner gets a fresh random id, and the defaulted operator== compares it. So setting a
// banner with the same text still counts as a change and is announced, and refusedSave_ can tell
// one banner from another.
SettingsModel::Banner SettingsModel::Banner::make(Kind kind, std::string text) {
    return Banner{.id = UUID::random(), .kind = kind, .text = std::move(text)};
}

std::shared_ptr<SettingsModel> SettingsModel::make(std::shared_ptr<PaletteEngineAPI> engine, SettingsSystem system,
                                                   KeyComboFormatter formatter) {
    return std::make_shared<SettingsModel>(std::move(engine), std::move(system), std::move(formatter));
}

SettingsModel::SettingsModel(std::shared_ptr<PaletteEngineAPI> engine, SettingsSystem system,
                             KeyComboFormatter formatter)
    : engine_(std::move(engine)), system_(std::move(system)), formatter_(std::move(formatter)) {
    // The engine's values in the documented order.
    status_ = engine_->status();
    settings_ = engine_->settings();
    library_ = engine_->library();
    macros_ = engine_->macros();
    chains_ = engine_->chains();
    learning_ = engine_->learning();
    recordingSteps_ = engine_->recordingSteps();
    hasSelectedTrack_ = engine_->context().track.has_value();
    insertSlotCount_ = engine_->insertSlotCount();
    stats_ = engine_->stats();
    directory_ = ItemDirectory(engine_->catalog(), engine_->macros(), engine_->chains());
    language_ = system_.language.read();
    isMenuBarIconVisible_ = system_.menuBarIcon.isVisible();
    // With no updater the preference reads as false, and setChecksForUpdatesAutomatically returns
    // without doing anything.
    checksForUpdatesAutomatically_ = system_.updater && system_.updater->automaticallyChecksForUpdates();
}

// Removes the engine registration; the observer closure holds the model only weakly, so it could
// not keep it alive anyway.
SettingsModel::~SettingsModel() { stop(); }

// A value equal to the stored one is dropped silently. The announcement comes after the store, so
// handlers read the new value.
template <class T>
void SettingsModel::assign(Field field, T& member, T value) {
    if (member == value) return;
    member = std::move(value);
    announce(field);
}

// Calling this twice registers only once. The weak capture means a change arriving after the model
// is gone finds nothing to lock and is ignored.
void SettingsModel::start() {
    if (observerToken_) return;
    observerToken_ = engine_->addObserver([weak = weak_from_this()](EngineChange change) {
        if (auto model = weak.lock()) model->engineDidChange(change);
    });
}

void SettingsModel::stop() {
    if (!observerToken_) return;
    engine_->removeObserver(*observerToken_);
    observerToken_.reset();
}

void SettingsModel::engineDidChange(EngineChange change) {
    // True when the change overlaps any of the listed kinds.
    auto has = [&](std::initializer_list<EngineChange> kinds) {
        for (EngineChange kind : kinds)
            if (!change.isDisjoint(kind)) return true;
        return false;
    };
    if (has({EngineChange::status()})) {
        assign(Field::status, status_, engine_->status());
        // The insert slot count is refreshed together with status, since no change kind of its own
        // is checked for it.
        assign(Field::insertSlotCount, insertSlotCount_, engine_->insertSlotCount());
    }
    if (has({EngineChange::settings()})) assign(Field::settings, settings_, engine_->settings());
    if (has({EngineChange::library()})) assign(Field::library, library_, engine_->library());
    if (has({EngineChange::content()})) {
        assign(Field::macros, macros_, engine_->macros());
        assign(Field::chains, chains_, engine_->chains());
    }
    if (has({EngineChange::learning()})) assign(Field::learning, learning_, engine_->learning());
    if (has({EngineChange::recording()})) {
        assign(Field::recordingSteps, recordingSteps_, engine_->recordingSteps());
        // Asked only of a Macros tab model that exists: none is made for it.
        if (!recordingSteps_)
            if (auto* macros = existingTabModel(SettingsTab::macros)) macros->recordingEnded();
    }
    if (has({EngineChange::context()}))
        assign(Field::hasSelectedTrack, hasSelectedTrack_, engine_->context().track.has_value());
    if (has({EngineChange::execution()})) assign(Field::stats, stats_, engine_->stats());
    // For example, a change of content alone refreshes macros and chains, rebuilds the directory
    // and raises indexRevision by one. A change of library alone raises indexRevision but leaves
    // the directory as it was.
    if (has({EngineChange::catalog(), EngineChange::content()})) rebuildDirectory();
    if (has({EngineChange::catalog(), EngineChange::content(), EngineChange::library()})) {
        ++indexRevision_;
        announce(Field::indexRevision);
    }
}

// Announces on every rebuild, with no equality check, unlike the fields set through assign.
void SettingsModel::rebuildDirectory() {
    directory_ = ItemDirectory(engine_->catalog(), engine_->macros(), engine_->chains());
    announce(Field::directory);
}

void SettingsModel::writeSettings(const std::function<void(Settings&)>& edit) {
    // The edit runs inside the engine's update; any exception it or the engine throws is caught by
    // save and reported.
    save([&] { engine_->updateSettings(edit); });
    // Also after a failure, so the control shows what is really stored.
    assign(Field::settings, settings_, engine_->settings());
}

// The default sentence comes from SettingsText::failure for the error.
void SettingsModel::report(const std::exception& error) { report(error, SettingsText::failure(error)); }

// Logs first, then replaces whatever banner was showing.
void SettingsModel::report(const std::exception& error, std::string text) {
    ErrorText::logShown(error, Log("settings"));
    setBanner(Banner::make(Banner::Kind::failure, std::move(text)));
}

bool SettingsModel::save(const std::function<void()>& write) { return save(write, {}); }

bool SettingsModel::save(const std::function<void()>& write,
                         const std::function<std::string(const std::exception&)>& words) {
    try {
        write();
    } catch (const std::exception& error) {
        if (words)
            report(error, words(error));
        else
            report(error);
        // Records the id of the banner report just set. A later success clears only that same
        // banner, so one that has since replaced it stays up.
        if (StorageErrorText::isRefusedWrite(error) && banner_) refusedSave_ = banner_->id;
        return false;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
    // For example, a refused write shows banner A. If a job then shows banner B, the next
    // successful save leaves B up and only forgets A.
    if (refusedSave_ && banner_ && banner_->id == *refusedSave_) setBanner(std::nullopt);
    refusedSave_.reset();
    return true;
}

void SettingsModel::report(std::exception_ptr error) {
    try {
        // Rethrowing recovers a std::exception for the text overload. Anything else is reported as
        // a runtime_error reading "unknown error".
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(std::runtime_error("unknown error"));
    }
}

namespace {

// Adapts a plain body to the partial form. The empty failed parts mean a body that returns
// normally always reaches the success branch.
Task<PaletteEngineAPI::FailedParts> whole(SettingsModel::JobBody body) {
    co_await body();
    co_return PaletteEngineAPI::FailedParts{};
}

}  // namespace

Task<void> SettingsModel::perform(Job job, std::optional<std::string> success, JobBody body) {
    return runJob(weak_from_this(), job, std::move(success), [body = std::move(body)] { return whole(body); });
}

Task<void> SettingsModel::perform(Job job, std::optional<std::string> success, PartialJobBody body) {
    return runJob(weak_from_this(), job, std::move(success), std::move(body));
}

Task<void> SettingsModel::runJob(std::weak_ptr<SettingsModel> weak, Job job, std::optional<std::string> success,
                                 PartialJobBody body) {
    {
        auto model = weak.lock();
        // A job already running returns here before the body is called, without announcing
        // anything.
        if (!model || model->runningJobs_.contains(job)) co_return;
        model->runningJobs_.insert(job);
        model->announce(Field::runningJobs);
    }
    std::exception_ptr failure;
    PaletteEngineAPI::FailedParts failed;
    try {
        failed = co_await body();
    } catch (...) {
        // The failure is only kept here; it is reported after the model is locked again below.
        failure = std::current_exception();
    }
    auto model = weak.lock();
    // If the window's model is gone, the outcome is dropped.
    if (!model) co_return;
    // A thrown failure wins over failed parts, which win over the success text. With none of
    // these, the banner is left unchanged.
    if (failure)
        model->report(failure);
    else if (!failed.empty())
        // The engine logged each part; the banner says them.
        model->setBanner(Banner::make(Banner::Kind::failure, ErrorText::failedParts(failed)));
    else if (success)
        model->setBanner(Banner::make(Banner::Kind::success, std::move(*success)));
    // The job leaves runningJobs_ only after the banner is set, so observers of runningJobs
    // already see the outcome.
    model->runningJobs_.erase(job);
    model->announce(Field::runningJobs);
}

// A preference that cannot be stored (a read-only folder, a full disk) is
// reported; the control then shows what the store still holds.
void SettingsModel::setMenuBarIconVisible(bool visible) {
    save([&] { system_.menuBarIcon.setVisible(visible); });
    // Read back from the store whether or not the write succeeded.
    assign(Field::isMenuBarIconVisible, isMenuBarIconVisible_, system_.menuBarIcon.isVisible());
}

void SettingsModel::setLanguage(AppLanguage language) {
    save([&] { system_.language.write(language); });
    assign(Field::language, language_, system_.language.read());
}

void SettingsModel::setChecksForUpdatesAutomatically(bool checks) {
    // Without an updater, nothing is written or announced.
    if (!system_.updater) return;
    save([&] { system_.updater->setAutomaticallyChecksForUpdates(checks); });
    assign(Field::checksForUpdatesAutomatically, checksForUpdatesAutomatically_,
           system_.updater->automaticallyChecksForUpdates());
}

std::string SettingsModel::menuMapCoverage(const MenuMapStatus& status) {
    return SettingsText::menuMapCoverage(status);
}

bool SettingsModel::shouldClose() {
    // Closing the window alone: a quit asked earlier and cancelled is over.
    pendingQuit_.reset();
    // True when no tab held the close.
    return !guardClosing(false);
}

bool SettingsModel::shouldCloseForQuit(std::function<void()> quit) {
    const auto holder = guardClosing(true);
    // The quit is parked with the tab that holds it. With no holder, any earlier parked quit is
    // dropped and the caller quits now.
    if (holder)
        pendingQuit_ = PendingQuit{*holder, std::move(quit)};
    else
        pendingQuit_.reset();
    return !holder;
}

std::optional<SettingsTab> SettingsModel::guardClosing(bool forQuit) {
    // The editor sheets come first: a close the Macros tab confirms later
    // does not pass this guard again. A sheet needs no question: on its
    // tab it shows again with its own Save and Cancel.
    for (const SettingsTab tab : {SettingsTab::plugins, SettingsTab::quickActions, SettingsTab::macros}) {
        SettingsTabModel* model = existingTabModel(tab);
        if (!model || !model->hasUnsavedWork()) continue;
        setSelectedTab(tab);
        model->askBeforeClosing(forQuit);
        return tab;
    }
    return std::nullopt;
}

void SettingsModel::continueQuit() {
    // Taken first: the quit may close the window and drop this model.
    const auto quit = std::exchange(pendingQuit_, std::nullopt);
    if (quit) {
        quit->run();
    } else {
        // A copy is called because closing the window may destroy this model, and closeWindow_
        // with it.
        const std::function<void()> close = closeWindow_;
        close();
    }
}

void SettingsModel::sheetAnswered(SettingsTab tab, bool stored) {
    // Only the sheet holding the quit answers it: one left from a question
    // cancelled elsewhere must not fire on this save.
    if (!pendingQuit_ || pendingQuit_->heldBy != tab) return;
    // Cancel or a failed save drops the quit, and the app keeps running.
    if (!stored) {
        pendingQuit_.reset();
        return;
    }
    // Other unsaved work may hold the quit now; its tab carries it on.
    if (const auto holder = guardClosing(true)) {
        pendingQuit_->heldBy = *holder;
        return;
    }
    // No other unsaved work is left, so the parked quit runs now.
    continueQuit();
}

void SettingsModel::restartApp() {
    // Closing over unsaved work would lose it; its tab asks first, and
    // the user's answer carries the restart on.
    auto restart = [weak = weak_from_this()] {
        // Held weakly: if the window's model is gone by the time the user answers, the restart
        // does nothing.
        if (const auto self = weak.lock()) self->relaunch();
    };
    // When nothing holds the quit, the restart runs at once.
    if (shouldCloseForQuit(restart)) restart();
}

void SettingsModel::relaunch() {
    try {
        // The engine is told to quit only after the relaunch is prepared. If preparing throws, the
        // failure is reported and the app keeps running.
        system_.prepareRelaunch();
    } catch (const std::exception& error) {
        report(error);
        return;
    }
    engine_->quit();
}

namespace {
// The Commands tab keeps its browsing state across tab switches.
class CommandsTabState final : public SettingsTabModel {
public:
    // The browser is built with the settings model as its host, and lives as long as this tab
    // model does.
    explicit CommandsTabState(SettingsModel& root) : SettingsTabModel(root), browser(root) {}
    CommandsBrowserModel browser;
};
}  // namespace

CommandsBrowserModel& SettingsModel::commandsBrowser() {
    // The slot keeps a CommandsTabState, so repeated calls reuse the same browser state.
    return tabModel<CommandsTabState>(SettingsTab::commands).browser;
}

MacrosTabModel& SettingsModel::macrosTab() { return tabModel<MacrosTabModel>(SettingsTab::macros); }

PluginsTabModel& SettingsModel::pluginsTab() { return tabModel<PluginsTabModel>(SettingsTab::plugins); }

QuickActionsTabModel& SettingsModel::quickActionsTab() {
    return tabModel<QuickActionsTabModel>(SettingsTab::quickActions);
}

void SettingsModel::edit(const ItemRef& ref) {
    if (const auto* chainRef = ref.as<ItemRef::ChainRef>()) {
        setSelectedTab(SettingsTab::plugins);
        PluginsTabModel& tab = pluginsTab();
        // An open editor keeps its edits; its sheet shows again.
        if (tab.editor()) return;
        // An id not among the mirrored chains selects the Plug-ins tab but opens no editor.
        const auto found =
            std::find_if(chains_.begin(), chains_.end(), [&](const PluginChain& c) { return c.id == chainRef->id; });
        if (found != chains_.end()) tab.setEditor(std::make_shared<ChainEditorModel>(*found));
        return;
    }
    const auto* macro = ref.as<ItemRef::MacroRef>();
    // A reference that is neither a chain nor a macro changes nothing, not even the selected tab.
    if (!macro) return;
    setSelectedTab(SettingsTab::macros);
    MacrosTabModel& tab = macrosTab();
    const MacroEditorModel* open = tab.editor();
    // The macro already open needs nothing more. Unsaved edits to another macro park the switch
    // until the user settles them.
    if (open && open->id() == macro->id) return;
    if (open && open->isDirty()) {
        tab.setPendingSwitch(MacrosTabModel::PendingSwitch::macro(macro->id));
        return;
    }
    tab.switchTo(MacrosTabModel::PendingSwitch::macro(macro->id));
}

// Announced only if the library differs from the one already held.
void SettingsModel::setLibrary(const Library& library) { assign(Field::library, library_, library); }

void SettingsModel::setSelectedTab(SettingsTab tab) { assign(Field::selectedTab, selectedTab_, tab); }
void SettingsModel::setBanner(std::optional<Banner> banner) { assign(Field::banner, banner_, std::move(banner)); }
void SettingsModel::setStatus(EngineStatus status) { assign(Field::status, status_, std::move(status)); }

bool SettingsModel::isLaunchAtLoginOn() const {
    // Waiting for approval counts as on, together with enabled.
    return status_.launchAtLogin == LaunchAtLoginStatus::enabled ||
           status_.launchAtLogin == LaunchAtLoginStatus::requiresApproval;
}

}  // namespace vexmoor
