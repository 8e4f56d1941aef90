/*
 * Persists the user's settings, library, macros and chains, and lets the engine follow each
 * change. Every edit goes through editSaveThenReact: a failed save rolls the in-memory document
 * back and rethrows, so reactions such as rebuilding indexes, updating hotkeys, notifying and
 * background regeneration run only after a successful save, and they receive the old document to
 * compare against. reportRefusedDocuments collects the stores whose file was unreadable at load,
 * plus the usage log, then logs them and shows one toast. saveInsertsAsChain turns the connected
 * Cubase's occupied insert slots into a new saved chain, resolving each slot by class id or by
 * plug-in name.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteCore/Persistence/StorageErrorText.hpp"
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

// Edits the document, saves it, then lets the engine follow the change.
// A save that fails puts the document back as it was before the edit, which
// is what its file still holds, and throws: nothing shows an edit that a
// restart would lose, and nothing follows it.
template <class Store, class Edit, class React>
void editSaveThenReact(Store& store, Edit&& edit, React&& react) {
    // This copy is both the rollback value and what react compares against.
    auto before = store.document();
    try {
        edit(store.document());
        store.save();
    } catch (...) {
        // Runs as well when edit itself throws, not only when save fails.
        store.document() = std::move(before);
        throw;
    }
    // react sits outside the try: if it throws, the saved edit stays in place.
    react(before);
}

template <class Item>
void replaceOrAppend(std::vector<Item>& items, Item item) {
    // Matching is by id: an existing item is replaced at its position, and a new one goes to the
    // end.
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& each) { return each.id == item.id; });
    if (found != items.end())
        *found = std::move(item);
    else
        items.push_back(std::move(item));
}

template <class Item>
bool removeAll(std::vector<Item>& items, const UUID& id) {
    const auto before = items.size();
    // The result reports whether anything matched; deleteMacro and deleteChain check presence
    // beforehand instead.
    std::erase_if(items, [&](const Item& each) { return each.id == id; });
    return items.size() != before;
}

// A plug-in class id: 32 hexadecimal digits, upper case.
bool isClassID(std::string_view uid) {
    // Lower-case hex fails here, which is why saveInsertsAsChain upper-cases a uid before the
    // check.
    if (uid.size() != 32) return false;
    return std::all_of(uid.begin(), uid.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

}  // namespace

void PaletteEngine::reportRefusedDocuments() {
    std::vector<std::pair<std::filesystem::path, int>> refused;
    const auto note = [&refused](const auto& store) {
        // Only the Unreadable outcome counts as refused.
        if (const auto* unreadable = store.outcome().template as<DocumentLoadOutcome::Unreadable>())
            refused.emplace_back(store.url(), unreadable->errorNumber);
    };
    note(settingsStore_);
    note(libraryStore_);
    note(macroStore_);
    note(chainStore_);
    note(engineState_);
    for (const auto& [file, error] : refused)
        logger_.error(file.string() + " not read (" + fileio::readFailure(error) + "): left as it is, read-only");
    // The usage log is read, and its refusal logged, on the usage store's
    // queue; the same rule tells here, without reading it, whether it will be.
    const auto log = fileio::openBounded(paths_.usageEvents(), JSONLinesLog::maxFileBytes);
    // A missing usage log (ENOENT) is not a refusal.
    if (!log.fd && log.errorNumber != ENOENT) refused.emplace_back(paths_.usageEvents(), log.errorNumber);
    if (refused.empty()) return;

    std::vector<std::string> texts;
    for (const auto& [file, error] : refused) texts.push_back(StorageErrorText::unreadDocument(file, error));
    // All refusals share one error toast with a fixed id, one line per file; without a presenter,
    // only the log remains.
    if (auto presenter = presenter_.lock())
        presenter->show(
            Toast{.id = std::string(Toast::documentsID), .kind = Toast::Kind::error, .text = joined(texts, "\n")});
}

void PaletteEngine::updateSettings(const std::function<void(Settings&)>& edit) {
    editSaveThenReact(settingsStore_, edit, [&](const Settings& old) {
        const Settings& now = settingsStore_.document();
        // An edit that changes nothing is still saved, but every reaction is skipped.
        if (now == old) return;
        updateHotKeys();
        notify(EngineChange::settings());
        // Regeneration only follows a change to slotViewers.
        if (now.script.slotViewers != old.script.slotViewers) regenerateInBackgroundIfNeeded();
    });
}

void PaletteEngine::updateLibrary(const std::function<void(Library&)>& edit) {
    editSaveThenReact(libraryStore_, edit, [&](const Library& old) {
        const Library& now = libraryStore_.document();
        if (now == old) return;
        rebuildIndexes();
        notify(EngineChange::library());
        // Regeneration only follows a change to the hidden set.
        if (now.hidden != old.hidden) regenerateInBackgroundIfNeeded();
    });
}

void PaletteEngine::contentChanged() {
    rebuildIndexes();
    notify(EngineChange::content());
}

void PaletteEngine::saveMacro(UserMacro macro) {
    editSaveThenReact(
        macroStore_, [&](MacrosDocument& document) { replaceOrAppend(document.macros, std::move(macro)); },
        [this](const MacrosDocument&) { contentChanged(); });
}

void PaletteEngine::deleteMacro(UUID id) {
    const auto& macros = macroStore_.document().macros;
    // Checked before editing, so an unknown id throws notFound and nothing is saved.
    if (std::none_of(macros.begin(), macros.end(), [&](const UserMacro& each) { return each.id == id; }))
        throw EngineError::notFound();
    editSaveThenReact(
        macroStore_, [&](MacrosDocument& document) { removeAll(document.macros, id); },
        [this](const MacrosDocument&) { contentChanged(); });
}

void PaletteEngine::saveChain(PluginChain chain) {
    editSaveThenReact(
        chainStore_, [&](ChainsDocument& document) { replaceOrAppend(document.chains, std::move(chain)); },
        [this](const ChainsDocument&) { contentChanged(); });
}

void PaletteEngine::deleteChain(UUID id) {
    const auto& chains = chainStore_.document().chains;
    if (std::none_of(chains.begin(), chains.end(), [&](const PluginChain& each) { return each.id == id; }))
        throw EngineError::notFound();
    editSaveThenReact(
        chainStore_, [&](ChainsDocument& document) { removeAll(document.chains, id); },
        [this](const ChainsDocument&) { contentChanged(); });
}

const Plugin* PaletteEngine::pluginNamed(std::string_view name) const {
    const Plugin* first = nullptr;
    for (const auto& candidate : catalog_->plugins) {
        if (!unicode::equalIgnoringCase(candidate.name, name)) continue;
        // A VST3 match returns at once; otherwise the first case-insensitive match in catalog
        // order wins, so a VST2 "Comp" listed before a VST3 "comp" still yields the VST3.
        if (candidate.format == PluginFormat::vst3) return &candidate;
        if (!first) first = &candidate;
    }
    return first;
}

Task<PluginChain> PaletteEngine::saveInsertsAsChain(std::string name) {
    auto save = [](std::weak_ptr<PaletteEngine> weak, std::string chainName) -> Task<PluginChain> {
        // A connection refusal code becomes a thrown PaletteError.
        if (const auto code = co_await ensureConnectedHolding(weak)) throw PaletteError(*code);
        std::optional<Task<std::vector<ScriptSlotList::Slot>>> fetching;
        {
            auto self = weak.lock();
            if (!self) throw PaletteError(PaletteErrorCode::notConnected);
            fetching = self->fetchSlots();
        }
        std::vector<ScriptSlotList::Slot> slots = co_await std::move(*fetching);
        // Slots with an index below 1 and empty slots are dropped; the rest are ordered by index,
        // keeping the fetched order for equal indices.
        std::erase_if(slots, [](const ScriptSlotList::Slot& slot) { return slot.index < 1 || slot.isEmpty; });
        std::stable_sort(slots.begin(), slots.end(),
                         [](const auto& a, const auto& b) { return a.index < b.index; });
        if (slots.empty()) throw EngineError::noInserts();

        auto self = weak.lock();
        if (!self) throw PaletteError(PaletteErrorCode::notConnected);
        std::vector<std::string> uids;
        for (const auto& slot : slots) {
            if (slot.uid) {
                std::string uid = unicode::uppercased(*slot.uid);
                // A class id the catalog does not know still names the plug-in.
                if (self->pluginsByUID_.contains(uid) || isClassID(uid)) {
                    uids.push_back(std::move(uid));
                    continue;
                }
            }
            // With neither a usable uid nor a name, the error names the slot by its number.
            if (!slot.name) throw EngineError::pluginNotFound(L("Slot %d", slot.index));
            const Plugin* found = self->pluginNamed(*slot.name);
            if (!found) throw EngineError::pluginNotFound(*slot.name);
            uids.push_back(unicode::uppercased(found->uid));
        }
        PluginChain chain{.id = UUID::random(), .name = std::move(chainName), .uids = std::move(uids)};
        // A failed save throws out of the task, so a chain is returned only once it is stored.
        self->saveChain(chain);
        co_return chain;
    };
    return save(weak_from_this(), std::move(name));
}

}  // namespace vexmoor
