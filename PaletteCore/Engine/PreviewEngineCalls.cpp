#include "PaletteCore/Engine/PreviewEngine.hpp"

// The asynchronous requirements. Each finishes without waiting unless its
// requirement is held; after a held wait nothing but the engine is touched,
// and a wait ended by the engine's going away throws before that.

namespace vexmoor {

Task<void> PreviewEngine::waitIfHeld(Call call) {
    if (held_.contains(call)) {
        CompletionSource<void> source;
        SharedTask<void> released = source.task();
        // Handed over before the wait: the engine's going away breaks it.
        waiting_[call].push_back(std::move(source));
        co_await released;
    }
    // Read after the wait: the failure set at the moment of the release.
    const auto failure = failures_.find(call);
    if (failure != failures_.end() && failure->second) std::rethrow_exception(failure->second);
}

Task<Availability> PreviewEngine::availability(std::vector<CommandKey>) {
    co_await waitIfHeld(Call::availability);
    co_return availabilityResult_;
}

Task<std::optional<std::vector<SlotState>>> PreviewEngine::refreshSlots() {
    co_await waitIfHeld(Call::refreshSlots);
    co_return context_.slots;
}

Task<ExecutionOutcome> PreviewEngine::run(ExecutionRequest request) {
    runs_.push_back(std::move(request));
    co_await waitIfHeld(Call::run);
    co_return runOutcome_;
}

Task<std::optional<ExecutionOutcome>> PreviewEngine::runAgain() {
    const bool ran = lastRun_.has_value();
    if (ran) runs_.push_back(lastRun_->request);
    co_await waitIfHeld(Call::runAgain);
    if (!ran) co_return std::nullopt;
    co_return runOutcome_;
}

Task<PluginChain> PreviewEngine::saveInsertsAsChain(std::string name) {
    co_await waitIfHeld(Call::saveInsertsAsChain);
    PluginChain chain{.id = UUID::random(), .name = std::move(name)};
    for (const SlotState& slot : context_.slots)
        if (slot.index >= 1 && !slot.pluginName.empty() && slot.uid) chain.uids.push_back(*slot.uid);
    storeChain(chain);
    co_return chain;
}

Task<PreviewEngine::FailedParts> PreviewEngine::installScript() {
    co_await waitIfHeld(Call::installScript);
    co_return failedParts_;
}

Task<PreviewEngine::FailedParts> PreviewEngine::regenerate(bool) {
    co_await waitIfHeld(Call::regenerate);
    co_return failedParts_;
}

Task<PreviewEngine::FailedParts> PreviewEngine::optimizeHotCommands() {
    co_await waitIfHeld(Call::optimizeHotCommands);
    co_return failedParts_;
}

Task<MenuMapStatus> PreviewEngine::buildMenuMap() {
    co_await waitIfHeld(Call::buildMenuMap);
    co_return MenuMapStatus{
        .mappedCommands = static_cast<std::int64_t>(menuPaths_.size()),
        .totalCommands = static_cast<std::int64_t>(catalog_->commands.size()),
        .builtAt = std::chrono::time_point_cast<DateTicks>(std::chrono::system_clock::now()),
    };
}

Task<void> PreviewEngine::openMIDIRemoteManager() { co_await waitIfHeld(Call::openMIDIRemoteManager); }

Task<std::optional<ScriptHello>> PreviewEngine::ping() {
    co_await waitIfHeld(Call::ping);
    co_return status_.script.loaded;
}

Task<std::vector<ScriptMessage>> PreviewEngine::scriptRequest(ScriptRequest, Duration) {
    co_await waitIfHeld(Call::scriptRequest);
    throw PaletteError(PaletteErrorCode::notConnected);
}

}  // namespace vexmoor
