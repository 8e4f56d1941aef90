/*
 * Reads Cubase's interface language from its preferences folder, caches it per Cubase process, and
 * uses it to pick the UI table that accessibility reads need. Context snapshots walk the frontmost
 * Cubase through the accessibility reader only when the system trusts the app. captureContext also
 * refreshes the window and keeps the result as the palette's context; readContext does not keep
 * it. Availability and slot refresh run as coroutines that hold only a weak pointer. They lock it
 * in short scopes before and after each await, so the engine may go away in between and the answer
 * then falls back to unknown or nullopt.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteServices/Accessibility/AXReader.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include <unordered_set>

namespace vexmoor {
namespace {

// The code names a file in the data folder, so only a plain token passes.
bool isLanguageToken(std::string_view code) {
    if (code.empty() || code.size() > 16) return false;
    // Empty codes and codes over 16 characters are rejected above; here "en" or "zh-cn" pass,
    // while "de_DE" fails on its capitals and "../x" fails on '.' and '/'.
    for (char c : code)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

}  // namespace

// --- Cubase's language ------------------------------------------------------------

std::optional<std::string> PaletteEngine::languageCode(const std::filesystem::path& preferencesDirectory) {
    // Read on the main thread: a FIFO or device under the name must not hold it.
    const auto file = fileio::readBoundedFile(preferencesDirectory / "lang.cfg", CubaseUITable::maxLanguageFileBytes);
    // Any failed read, a missing file included, gives no language and therefore no UI table.
    if (file.errorNumber != 0) return std::nullopt;
    auto code = CubaseLanguage::code(file.data);
    // A code that parses but is not a plain token counts as no code at all.
    if (!code || !isLanguageToken(*code)) return std::nullopt;
    return code;
}

const std::optional<std::string>& PaletteEngine::cubaseLanguageCode(const CubaseInstance& instance) {
    // The cache is keyed on pid: a new Cubase process re-reads the file, while the same one never
    // does, even after a failed read stored nullopt.
    if (!cubaseLanguage_ || cubaseLanguage_->first != instance.pid)
        // Read once per process, a failure included.
        cubaseLanguage_.emplace(instance.pid, languageCode(instance.installation.preferencesDirectory(home_)));
    // The reference points into the member cache and is replaced by the next call for a different
    // pid.
    return cubaseLanguage_->second;
}

const CubaseUITable* PaletteEngine::uiTable(const CubaseInstance& instance) {
    const auto& code = cubaseLanguageCode(instance);
    // Null when the language is unknown or forLanguage has no table for it.
    return code ? CubaseUITable::forLanguage(*code) : nullptr;
}

// --- Snapshots -------------------------------------------------------------------

ContextSnapshot PaletteEngine::takeContextSnapshot() {
    const auto frontmost = monitor_->frontmostInstance();
    // The UI is walked only with a frontmost Cubase and trusted accessibility; each walk's
    // duration in milliseconds is appended to contextSnapshotTimings_.
    if (frontmost && system_->isAccessibilityTrusted()) {
        const auto start = monotonicNow();
        const CubaseUITable* table = uiTable(*frontmost);
        lastAccessibility_ = accessibility_->snapshot(frontmost->pid, true, table, AXReader::snapshotBudget);
        const std::chrono::duration<double, std::milli> elapsed = monotonicNow() - start;
        contextSnapshotTimings_.append(elapsed.count());
    } else {
        // The unknown snapshot still records whether a Cubase was frontmost.
        lastAccessibility_ = AccessibilitySnapshot::unknown(frontmost.has_value());
    }
    // context_ is returned by value after refreshContext has run.
    refreshContext();
    return context_;
}

ContextSnapshot PaletteEngine::captureContext() {
    // The placement instance's window, if there is one, is refreshed before the snapshot is taken.
    if (const auto instance = placementInstance()) system_->refreshCubaseWindow(instance->pid);
    ContextSnapshot snapshot = takeContextSnapshot();
    pingIfQuiet();
    notify(EngineChange::context());
    // Only this path stores paletteContext_; runHolding plans palette requests against it.
    paletteContext_ = snapshot;
    return snapshot;
}

ContextSnapshot PaletteEngine::readContext() {
    ContextSnapshot snapshot = takeContextSnapshot();
    pingIfQuiet();
    notify(EngineChange::context());
    return snapshot;
}

// --- Availability and slots ------------------------------------------------------

Task<Availability> PaletteEngine::availability(std::vector<CommandKey> keys) {
    // A weak pointer keeps the coroutine from holding the engine alive across its await.
    return availabilityHolding(weak_from_this(), std::move(keys));
}

Task<Availability> PaletteEngine::availabilityHolding(std::weak_ptr<PaletteEngine> weak, std::vector<CommandKey> keys) {
    std::int32_t pid = 0;
    std::vector<CommandKey> asked;
    std::optional<Task<std::vector<std::optional<bool>>>> reading;
    {
        auto self = weak.lock();
        if (!self) co_return Availability::unknown();
        const auto frontmost = self->monitor_->frontmostInstance();
        // Answers unknown unless exactly one Cubase runs, it is frontmost, accessibility is
        // trusted and its language has a UI table.
        if (self->monitor_->instances().size() != 1 || !frontmost || !self->system_->isAccessibilityTrusted() ||
            !self->uiTable(*frontmost))
            co_return Availability::unknown();
        std::unordered_set<CommandKey> seen;
        std::vector<MenuPath> paths;
        for (auto& key : keys) {
            // At most maxAvailabilityCommands keys are asked; keys without a menu path and repeats
            // are skipped without counting, so [A, A, B] with both known asks [A, B].
            if (asked.size() == PaletteEngineAPI::maxAvailabilityCommands) break;
            const auto found = self->menuPaths_.find(key);
            if (found == self->menuPaths_.end() || !seen.insert(key).second) continue;
            paths.push_back(found->second);
            asked.push_back(std::move(key));
        }
        if (asked.empty()) co_return Availability::unknown();
        pid = frontmost->pid;
        // The read starts while self is held but is awaited after this scope, so the engine is not
        // kept alive during it.
        reading = self->accessibility_->enabledStates(pid, std::move(paths));
    }
    const auto states = co_await std::move(*reading);
    auto self = weak.lock();
    if (!self) co_return Availability::unknown();
    // Another Cubase came to the front meanwhile: the answer is about a
    // window the palette no longer shows.
    const auto frontmost = self->monitor_->frontmostInstance();
    if (!frontmost || frontmost->pid != pid) co_return Availability::unknown();
    Availability answer;
    answer.isReliable = true;
    // Only an explicit false disables a command; true and unread (nullopt) states leave it out of
    // disabled, and a shorter states vector stops the loop early.
    for (std::size_t i = 0; i < asked.size() && i < states.size(); ++i)
        if (states[i] == false) answer.disabled.insert(ItemRef::command(asked[i]));
    co_return answer;
}

Task<std::optional<std::vector<SlotState>>> PaletteEngine::refreshSlots() {
    auto refresh = [](std::weak_ptr<PaletteEngine> weak) -> Task<std::optional<std::vector<SlotState>>> {
        std::optional<Task<std::vector<ScriptSlotList::Slot>>> fetching;
        {
            auto self = weak.lock();
            // Nothing is fetched unless the stored status is connected.
            if (!self || self->storedStatus_.connection != ConnectionState::connected) co_return std::nullopt;
            fetching = self->fetchSlots();
        }
        try {
            // The fetched list itself is discarded; a PaletteError turns into nullopt.
            co_await std::move(*fetching);
        } catch (const PaletteError&) {
            co_return std::nullopt;
        }
        // The engine is locked again after the await, and the answer comes from context_.slots.
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        // The reply was folded into the context as it arrived.
        co_return self->context_.slots;
    };
    return refresh(weak_from_this());
}

}  // namespace vexmoor
