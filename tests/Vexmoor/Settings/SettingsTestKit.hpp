#pragma once

// Stand-ins for the settings window's tests: an in-memory defaults store,
// hooks that record what they were asked, and an engine that forwards to
// the preview engine except for the calls a test makes fail.

#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "Vexmoor/Settings/SettingsSystem.hpp"

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::settingskit {

class KitDefaults final : public AppDefaults {
public:
    std::map<std::string, Json, std::less<>> stored;

    Json value(std::string_view key) const override {
        const auto found = stored.find(key);
        return found == stored.end() ? Json() : found->second;
    }
    void set(std::string_view key, const Json& value) override {
        if (value.is_null())
            stored.erase(std::string(key));
        else
            stored[std::string(key)] = value;
    }
};

// What the hooks were asked, in order, as short words ("openURL <url>").
struct KitSystem {
    KitDefaults defaults;
    std::vector<std::string> calls;
    std::exception_ptr relaunchError;
    std::optional<std::filesystem::path> chosenFile;

    SettingsSystem make() {
        SettingsSystem system;
        system.language = LanguagePreference{&defaults};
        system.menuBarIcon = MenuBarIconPreference{&defaults, [this] { calls.push_back("menuBarIconChanged"); }};
        system.canRelaunch = true;
        system.prepareRelaunch = [this] {
            calls.push_back("prepareRelaunch");
            if (relaunchError) std::rethrow_exception(relaunchError);
        };
        system.openLoginItemsSettings = [this] { calls.push_back("openLoginItemsSettings"); };
        system.reveal = [this](const std::filesystem::path& p) { calls.push_back("reveal " + p.string()); };
        system.openURL = [this](const std::string& url) { calls.push_back("openURL " + url); };
        system.chooseExportDestination = [this](SettingsSystem::FileChoice done) {
            calls.push_back("chooseExportDestination");
            done(chosenFile);
        };
        system.chooseImportSource = [this](SettingsSystem::FileChoice done) {
            calls.push_back("chooseImportSource");
            done(chosenFile);
        };
        return system;
    }
};

// The preview engine, except that a call named in `failures` throws its
// error before reaching it: a failed write changes nothing, as the real
// engine's refused writes do. `calls` counts every named call.
class FailingEngine final : public PaletteEngineAPI {
public:
    explicit FailingEngine(std::shared_ptr<PreviewEngine> inner) : inner_(std::move(inner)) {}

    PreviewEngine& inner() { return *inner_; }
    std::map<std::string, std::exception_ptr> failures;
    std::map<std::string, int> calls;
    // Whether each export asked for the usage history, in order.
    std::vector<bool> exportsWithUsage;

    ObserverToken addObserver(ChangeHandler handler) override {
        count("addObserver");
        return inner_->addObserver(std::move(handler));
    }
    void removeObserver(ObserverToken token) override {
        count("removeObserver");
        inner_->removeObserver(token);
    }
    const PaletteRequestHandler& paletteRequestHandler() const override { return inner_->paletteRequestHandler(); }
    void setPaletteRequestHandler(PaletteRequestHandler handler) override {
        inner_->setPaletteRequestHandler(std::move(handler));
    }
    const EngineStatus& status() override { return inner_->status(); }
    const ContextSnapshot& context() const override { return inner_->context(); }
    const Catalog& catalog() const override { return inner_->catalog(); }
    const SearchIndex& searchIndex() const override { return inner_->searchIndex(); }
    const ShortcutIndex& shortcutIndex() const override { return inner_->shortcutIndex(); }
    const MenuPaths& menuPaths() const override { return inner_->menuPaths(); }
    const LearningModel& learning() const override { return inner_->learning(); }
    const Settings& settings() const override { return inner_->settings(); }
    const Library& library() const override { return inner_->library(); }
    const std::vector<UserMacro>& macros() const override { return inner_->macros(); }
    const std::vector<PluginChain>& chains() const override { return inner_->chains(); }
    std::int64_t insertSlotCount() const override { return inner_->insertSlotCount(); }
    const std::optional<LastRun>& lastRun() const override { return inner_->lastRun(); }
    std::optional<SequenceProgress> sequence() const override { return inner_->sequence(); }
    const std::optional<std::vector<MacroStep>>& recordingSteps() const override { return inner_->recordingSteps(); }
    EngineStats stats() const override { return inner_->stats(); }
    std::optional<ScreenRect> cubaseScreenFrame() const override { return inner_->cubaseScreenFrame(); }
    ContextSnapshot captureContext() override { return inner_->captureContext(); }
    ContextSnapshot readContext() override { return inner_->readContext(); }
    Task<Availability> availability(std::vector<CommandKey> commands) override {
        return inner_->availability(std::move(commands));
    }
    Task<std::optional<std::vector<SlotState>>> refreshSlots() override { return inner_->refreshSlots(); }
    Task<ExecutionOutcome> run(ExecutionRequest request) override { return inner_->run(std::move(request)); }
    Task<std::optional<ExecutionOutcome>> runAgain() override { return inner_->runAgain(); }
    void cancelSequence() override { inner_->cancelSequence(); }
    void updateSettings(const std::function<void(Settings&)>& edit) override {
        check("updateSettings");
        inner_->updateSettings(edit);
    }
    void updateLibrary(const std::function<void(Library&)>& edit) override {
        check("updateLibrary");
        inner_->updateLibrary(edit);
    }
    void saveMacro(UserMacro macro) override {
        check("saveMacro");
        inner_->saveMacro(std::move(macro));
    }
    void deleteMacro(UUID id) override {
        check("deleteMacro");
        inner_->deleteMacro(id);
    }
    void saveChain(PluginChain chain) override {
        check("saveChain");
        inner_->saveChain(std::move(chain));
    }
    void deleteChain(UUID id) override {
        check("deleteChain");
        inner_->deleteChain(id);
    }
    Task<PluginChain> saveInsertsAsChain(std::string name) override {
        check("saveInsertsAsChain");
        return inner_->saveInsertsAsChain(std::move(name));
    }
    void startMacroRecording() override { inner_->startMacroRecording(); }
    std::optional<UserMacro> finishMacroRecording(std::string name) override {
        return inner_->finishMacroRecording(std::move(name));
    }
    void cancelMacroRecording() override {
        count("cancelMacroRecording");
        inner_->cancelMacroRecording();
    }
    void clearLearning() override {
        check("clearLearning");
        inner_->clearLearning();
    }
    void exportProfile(const std::filesystem::path& file, bool includeUsage) override {
        check("exportProfile");
        exportsWithUsage.push_back(includeUsage);
        inner_->exportProfile(file, includeUsage);
    }
    void importProfile(const std::filesystem::path& file) override {
        check("importProfile");
        inner_->importProfile(file);
    }
    HotkeyCheck checkHotkey(KeyCombo combo) override { return inner_->checkHotkey(combo); }
    void setHotkeysSuspended(bool suspended) override { inner_->setHotkeysSuspended(suspended); }
    // The asynchronous calls fail when awaited, as the engine's do.
    Task<void> installScript() override { return failOr("installScript", inner_->installScript()); }
    Task<void> regenerate(bool install) override { return failOr("regenerate", inner_->regenerate(install)); }
    Task<void> optimizeHotCommands() override {
        return failOr("optimizeHotCommands", inner_->optimizeHotCommands());
    }
    Task<MenuMapStatus> buildMenuMap() override { return inner_->buildMenuMap(); }
    Task<void> openMIDIRemoteManager() override {
        return failOr("openMIDIRemoteManager", inner_->openMIDIRemoteManager());
    }
    Task<std::optional<ScriptHello>> ping() override { return inner_->ping(); }
    Task<std::vector<ScriptMessage>> scriptRequest(ScriptRequest request, Duration timeout) override {
        return inner_->scriptRequest(std::move(request), timeout);
    }
    void sendRawSysEx(std::span<const std::uint8_t> bytes, bool force) override { inner_->sendRawSysEx(bytes, force); }
    ObserverToken addScriptMessageObserver(ScriptMessageHandler handler) override {
        return inner_->addScriptMessageObserver(std::move(handler));
    }
    void requestAccessibility() override { inner_->requestAccessibility(); }
    void openAccessibilitySettings() override { inner_->openAccessibilitySettings(); }
    void setLaunchAtLogin(bool enabled) override {
        check("setLaunchAtLogin");
        inner_->setLaunchAtLogin(enabled);
    }
    void openDataFolder() override { inner_->openDataFolder(); }
    void perform(AppAction action) override { inner_->perform(action); }
    void openSettings(const ItemRef& editing) override { inner_->openSettings(editing); }
    void perform(const EngineFix& fix) override { inner_->perform(fix); }
    void quit() override {
        count("quit");
        inner_->quit();
    }

private:
    void count(const std::string& name) { ++calls[name]; }
    void check(const std::string& name) {
        count(name);
        if (const auto found = failures.find(name); found != failures.end()) std::rethrow_exception(found->second);
    }
    Task<void> failOr(std::string name, Task<void> work) {
        count(name);
        const auto found = failures.find(name);
        if (found == failures.end()) return work;
        return thrower(found->second);
    }
    static Task<void> thrower(std::exception_ptr error) {
        std::rethrow_exception(error);
        co_return;
    }

    std::shared_ptr<PreviewEngine> inner_;
};

}  // namespace vexmoor::settingskit
