/*
 * Derives what the generated script is built from, out of the catalog, library and learned usage.
 * It finds the hidden command ids, turns them into the visible id-to-key table, and builds the
 * manifest over that table. It also picks the hot ids through the by-key lookup. isOutdated
 * compares an installed script's recorded hash, revision and slot-viewer option against that same
 * visible table.
 */
#include "PaletteServices/Engine/GeneratedScript.hpp"

#include <utility>

namespace vexmoor::GeneratedScript {

std::unordered_set<std::int64_t> hiddenCommandIDs(const Catalog& catalog, const Library& library) {
    static const CommandKey remoteManager{.category = "Devices", .name = "MIDI Remote Manager"};
    std::unordered_set<std::int64_t> hidden;
    for (const auto& command : catalog.commands) {
        // This command is skipped before the library is asked, so it stays visible even when its
        // category is hidden.
        if (command.key == remoteManager) continue;
        if (library.isHidden(ItemRef::command(command.key))) hidden.insert(command.id);
    }
    return hidden;
}

std::vector<std::int64_t> hotCommandIDs(const LearningModel& learning,
                                        const std::unordered_map<CommandKey, Command>& commandsByKey) {
    std::vector<std::int64_t> ids;
    for (const auto& ref : learning.mostUsed(hotCandidateLimit)) {
        const CommandKey* key = ref.commandKey();
        // Learned items without a command key are skipped, as are commands no longer in the
        // catalog; the order from mostUsed is kept.
        if (!key) continue;
        if (const auto found = commandsByKey.find(*key); found != commandsByKey.end())
            ids.push_back(found->second.id);
    }
    return ids;
}

std::unordered_map<CommandKey, Command> commandsByKey(const Catalog& catalog) {
    std::unordered_map<CommandKey, Command> byKey;
    for (const auto& command : catalog.commands) byKey.try_emplace(command.key, command);
    return byKey;
}

CommandIdMap visibleCommands(const Catalog& catalog, const std::unordered_set<std::int64_t>& hidden) {
    CommandIdMap visible;
    for (const auto& command : catalog.commands)
        if (!hidden.contains(command.id)) visible.try_emplace(command.id, command.key);
    return visible;
}

std::string cubaseVersion(const CatalogTarget& target) {
    return target.version ? *target.version : std::to_string(target.majorVersion);
}

CommandManifest manifest(CommandIdMap commands, const CatalogTarget& target, Date now) {
    return CommandManifest::make(std::move(commands), manifestProto, manifestScriptRev, manifestBankSize,
                                 target.product, cubaseVersion(target), now);
}

bool isOutdated(const std::optional<InstalledScript>& installed, const CommandIdMap& visible, bool slotViewers) {
    if (!installed || !installed->hash) return true;
    std::string recorded = *installed->hash;
    // Folds only ASCII A to Z of the recorded hash to lower case before comparing; other bytes
    // stay as they are.
    for (char& c : recorded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (CatalogFingerprint::make(visible) != recorded) return true;
    if (!installed->scriptRev || *installed->scriptRev < manifestScriptRev) return true;
    // A script that recorded no slot-viewer option counts as outdated whichever option is asked
    // for.
    return !installed->slotViewers || *installed->slotViewers != slotViewers;
}

}  // namespace vexmoor::GeneratedScript
