#pragma once

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"

#include <memory>
#include <utility>

namespace vexmoor::test {

// An engine that hands every member to the engine it wraps, for test
// decorators that override only the members they watch or change. Main
// thread only, like the engine.
class ForwardingEngine : public PaletteEngineAPI {
public:
    explicit ForwardingEngine(std::shared_ptr<PaletteEngineAPI> inner) : inner_(std::move(inner)) {}

    // Const: the wrapped engine is shared, not part of this one's state.
    PaletteEngineAPI& inner() const { return *inner_; }

    ObserverToken addObserver(ChangeHandler handler) override { return inner_->addObserver(std::move(handler)); }
    void removeObserver(ObserverToken token) override { inner_->removeObserver(token); }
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
    std::shared_ptr<const Catalog> sharedCatalog() const override { return inner_->sharedCatalog(); }
    std::shared_ptr<const SearchIndex> sharedSearchIndex() const override { return inner_->sharedSearchIndex(); }
    std::shared_ptr<const ShortcutIndex> sharedShortcutIndex() const override {
        return inner_->sharedShortcutIndex();
    }
    std::shared_ptr<const LearningModel> sharedLearning() const override { return inner_->sharedLearning(); }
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

    void updateSettings(const std::function<void(Settings&)>& edit) override { inner_->updateSettings(edit); }
    void updateLibrary(const std::function<void(Library&)>& edit) override { inner_->updateLibrary(edit); }
    void saveMacro(UserMacro macro) override { inner_->saveMacro(std::move(macro)); }
    void deleteMacro(UUID id) override { inner_->deleteMacro(id); }
    void saveChain(PluginChain chain) override { inner_->saveChain(std::move(chain)); }
    void deleteChain(UUID id) override { inner_->deleteChain(id); }
    Task<PluginChain> saveInsertsAsChain(std::string name) override {
        return inner_->saveInsertsAsChain(std::move(name));
    }

    void startMacroRecording() override { inner_->startMacroRecording(); }
    std::optional<UserMacro> finishMacroRecording(std::string name) override {
        return inner_->finishMacroRecording(std::move(name));
    }
    void cancelMacroRecording() override { inner_->cancelMacroRecording(); }

    void clearLearning() override { inner_->clearLearning(); }
    void exportProfile(const std::filesystem::path& file, bool includeUsage) override {
        inner_->exportProfile(file, includeUsage);
    }
    void importProfile(const std::filesystem::path& file) override { inner_->importProfile(file); }

    HotkeyCheck checkHotkey(KeyCombo combo) override { return inner_->checkHotkey(combo); }
    void setHotkeysSuspended(bool suspended) override { inner_->setHotkeysSuspended(suspended); }

    Task<FailedParts> installScript() override { return inner_->installScript(); }
    Task<FailedParts> regenerate(bool install) override { return inner_->regenerate(install); }
    Task<FailedParts> optimizeHotCommands() override { return inner_->optimizeHotCommands(); }
    Task<MenuMapStatus> buildMenuMap() override { return inner_->buildMenuMap(); }
    Task<void> openMIDIRemoteManager() override { return inner_->openMIDIRemoteManager(); }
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
    void setLaunchAtLogin(bool enabled) override { inner_->setLaunchAtLogin(enabled); }
    void openDataFolder() override { inner_->openDataFolder(); }
    void perform(AppAction action) override { inner_->perform(action); }
    void openSettings(const ItemRef& editing) override { inner_->openSettings(editing); }
    void perform(const EngineFix& fix) override { inner_->perform(fix); }
    void quit() override { inner_->quit(); }

private:
    std::shared_ptr<PaletteEngineAPI> inner_;
};

}  // namespace vexmoor::test
