#include "PaletteCore/Engine/PreviewEngine.hpp"

#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/Synonyms.hpp"

#include <algorithm>

namespace vexmoor {

PreviewEngine::PreviewEngine() : availabilityResult_(Availability::unknown()) { rebuildIndexes(); }

void PreviewEngine::setCatalog(Catalog catalog) {
    catalog_ = std::make_shared<const Catalog>(std::move(catalog));
    rebuildIndexes();
}

void PreviewEngine::setMenuPaths(MenuPaths paths) {
    menuPaths_ = std::move(paths);
    rebuildIndexes();
}

void PreviewEngine::setLibrary(Library library) {
    library_ = std::move(library);
    rebuildIndexes();
}

void PreviewEngine::setMacros(std::vector<UserMacro> macros) {
    macros_ = std::move(macros);
    rebuildIndexes();
}

void PreviewEngine::setChains(std::vector<PluginChain> chains) {
    chains_ = std::move(chains);
    rebuildIndexes();
}

void PreviewEngine::rebuildIndexes() {
    searchIndex_ = std::make_shared<const SearchIndex>(
        SearchIndexFactory::make(*catalog_, library_, macros_, chains_, menuPaths_, Synonyms::standard()));
    shortcutIndex_ = std::make_shared<const ShortcutIndex>(catalog_->commands);
}

void PreviewEngine::throwSaveError() const {
    if (saveError_) std::rethrow_exception(saveError_);
}

// --- Observers ---------------------------------------------------------------

void PreviewEngine::notify(EngineChange change) { observers_.notifyIncludingEmpty(change); }

void PreviewEngine::emit(const ScriptMessage& message) { observers_.deliver(message); }

ObserverToken PreviewEngine::addObserver(ChangeHandler handler) {
    return observers_.addChangeObserver(std::move(handler));
}

ObserverToken PreviewEngine::addScriptMessageObserver(ScriptMessageHandler handler) {
    return observers_.addScriptMessageObserver(std::move(handler));
}

void PreviewEngine::removeObserver(ObserverToken token) { observers_.remove(token); }

void PreviewEngine::setPaletteRequestHandler(PaletteRequestHandler handler) {
    paletteRequestHandler_ = std::move(handler);
}

// --- User documents ----------------------------------------------------------

void PreviewEngine::updateSettings(const std::function<void(Settings&)>& edit) {
    throwSaveError();
    edit(settings_);
    observers_.notify(EngineChange::settings());
}

void PreviewEngine::updateLibrary(const std::function<void(Library&)>& edit) {
    throwSaveError();
    edit(library_);
    rebuildIndexes();
    observers_.notify(EngineChange::library());
}

void PreviewEngine::storeMacro(UserMacro macro) {
    throwSaveError();
    std::erase_if(macros_, [&](const UserMacro& m) { return m.id == macro.id; });
    macros_.push_back(std::move(macro));
    rebuildIndexes();
    observers_.notify(EngineChange::content());
}

void PreviewEngine::storeChain(PluginChain chain) {
    throwSaveError();
    std::erase_if(chains_, [&](const PluginChain& c) { return c.id == chain.id; });
    chains_.push_back(std::move(chain));
    rebuildIndexes();
    observers_.notify(EngineChange::content());
}

void PreviewEngine::saveMacro(UserMacro macro) { storeMacro(std::move(macro)); }

void PreviewEngine::deleteMacro(UUID id) {
    throwSaveError();
    std::erase_if(macros_, [&](const UserMacro& m) { return m.id == id; });
    rebuildIndexes();
    observers_.notify(EngineChange::content());
}

void PreviewEngine::saveChain(PluginChain chain) { storeChain(std::move(chain)); }

void PreviewEngine::deleteChain(UUID id) {
    throwSaveError();
    std::erase_if(chains_, [&](const PluginChain& c) { return c.id == id; });
    rebuildIndexes();
    observers_.notify(EngineChange::content());
}

// --- Macro recording and learning ---------------------------------------------

void PreviewEngine::startMacroRecording() {
    recordingSteps_.emplace();
    observers_.notify(EngineChange::recording());
}

std::optional<UserMacro> PreviewEngine::finishMacroRecording(std::string name) {
    std::optional<UserMacro> macro;
    std::exception_ptr failure;
    if (recordingSteps_ && !recordingSteps_->empty()) {
        macro = UserMacro{.id = UUID::random(), .name = std::move(name), .steps = *recordingSteps_};
        try {
            storeMacro(*macro);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The recording is over whether or not its macro could be saved.
    recordingSteps_.reset();
    observers_.notify(EngineChange::recording());
    if (failure) std::rethrow_exception(failure);
    return macro;
}

void PreviewEngine::cancelMacroRecording() {
    recordingSteps_.reset();
    observers_.notify(EngineChange::recording());
}

void PreviewEngine::clearLearning() {
    learning_ = std::make_shared<const LearningModel>();
    observers_.notify(EngineChange::learning());
    throwSaveError();
}

// --- Hot keys and system -------------------------------------------------------

HotkeyCheck PreviewEngine::checkHotkey(KeyCombo combo) {
    return HotkeyValidator::check(combo, std::nullopt, *shortcutIndex_);
}

void PreviewEngine::sendRawSysEx(std::span<const std::uint8_t>, bool) {
    throw PaletteError(PaletteErrorCode::notConnected);
}

void PreviewEngine::setLaunchAtLogin(bool enabled) {
    status_.launchAtLogin = enabled ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled;
    observers_.notify(EngineChange::status());
}

// --- Held calls ----------------------------------------------------------------

void PreviewEngine::hold(Call call) { held_.insert(call); }

void PreviewEngine::stopHolding(Call call) { held_.erase(call); }

std::size_t PreviewEngine::waitingCalls(Call call) const {
    const auto found = waiting_.find(call);
    return found == waiting_.end() ? 0 : found->second.size();
}

void PreviewEngine::setFailure(Call call, std::exception_ptr error) { failures_[call] = std::move(error); }

bool PreviewEngine::release(Call call) {
    const auto found = waiting_.find(call);
    if (found == waiting_.end() || found->second.empty()) return false;
    CompletionSource<void> source = std::move(found->second.front());
    found->second.pop_front();
    source.setValue();
    return true;
}

void PreviewEngine::releaseAll() {
    held_.clear();
    for (const auto& entry : waiting_)
        while (release(entry.first)) {
        }
}

}  // namespace vexmoor
