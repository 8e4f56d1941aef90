/*
 * Brings a command registry in line with one set of Cubase key commands, and rebuilds a registry
 * from saved sources when none is at hand. reconcile works on the registry's entries_, indexByKey_
 * and nextId_. It checks the id limit before changing anything. It then marks absent commands
 * missing, reactivates or adds present ones, and only after matching macro renames does it store
 * each active macro's new steps. recover replays the installed script and the product's manifests,
 * oldest first, into id and key bindings. The entries it returns are in id order.
 */
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>
#include <utility>

namespace vexmoor {
namespace {

using MacroSteps = std::vector<CommandKey>;
using MacroPair = std::pair<CommandKey, const MacroSteps*>;

// A rename is only reported where the steps name one macro on each side:
// with two candidates there is no telling which became which.
std::vector<MacroRename> macroRenames(const std::vector<MacroPair>& vanished, const std::vector<MacroPair>& appeared) {
    // Maps each step list to the keys that carry it. Empty step lists are left out, since every
    // empty macro would look alike. The key pointers point into the caller's vectors.
    const auto group = [](const std::vector<MacroPair>& pairs) {
        std::map<MacroSteps, std::vector<const CommandKey*>> bySteps;
        for (const auto& [key, steps] : pairs)
            if (!steps->empty()) bySteps[*steps].push_back(&key);
        return bySteps;
    };
    const auto gone = group(vanished);
    const auto come = group(appeared);
    std::vector<MacroRename> renames;
    for (const auto& [steps, fromKeys] : gone) {
        const auto to = come.find(steps);
        // Example: vanished A with steps [x, y] and appeared B with [x, y] gives A to B. If a
        // second vanished macro also had [x, y], no rename is reported for those steps.
        if (fromKeys.size() == 1 && to != come.end() && to->second.size() == 1)
            renames.push_back({.from = *fromKeys.front(), .to = *to->second.front()});
    }
    // The map orders renames by steps; sorting makes the output follow the old key instead.
    std::sort(renames.begin(), renames.end(),
              [](const MacroRename& a, const MacroRename& b) { return a.from < b.from; });
    return renames;
}

}  // namespace

// Only the command keys are passed on; their bound keys play no part in the registry. Duplicates
// are handled by the other overload.
RegistryChanges CommandRegistry::reconcile(const KeyCommandsDocument& document, Date now) {
    std::vector<CommandKey> keys;
    keys.reserve(document.commands.size());
    for (const auto& entry : document.commands) keys.push_back(entry.key);
    return reconcile(keys, document.macros, now);
}

RegistryChanges CommandRegistry::reconcile(const std::vector<CommandKey>& commands,
                                           const std::vector<CubaseMacro>& macros, Date now) {
    // Every entry touched by this call gets the same second-precision time.
    const Date time = floorToSecond(now);

    std::vector<const CommandKey*> present;
    std::unordered_set<CommandKey> presentSet;
    present.reserve(commands.size());
    presentSet.reserve(commands.size());
    std::int64_t newKeys = 0;
    for (const CommandKey& key : commands) {
        // A repeated key is skipped, so present keeps each key once, in order of first appearance,
        // as pointers into commands.
        if (!presentSet.insert(key).second) continue;
        present.push_back(&key);
        // newKeys counts distinct keys not yet registered. Example: nextId_ 10 and three new keys
        // give needed 13, which is the next id after this call.
        if (!indexByKey_.contains(key)) ++newKeys;
    }
    // Checked before anything changes. A registry file may carry any nextId,
    // so the sum must not overflow.
    std::int64_t needed = 0;
    if (__builtin_add_overflow(nextId_, newKeys, &needed)) needed = std::numeric_limits<std::int64_t>::max();
    // Throwing here leaves the registry untouched.
    if (needed > idLimit) throw CatalogError::catalogTooLarge(needed, idLimit);

    RegistryChanges changes;
    for (Entry& e : entries_) {
        // Only active entries flip, so an entry already missing is not reported as vanished again.
        if (e.status == Status::active && !presentSet.contains(e.key)) {
            e.status = Status::missing;
            changes.vanished.push_back(e.key);
        }
    }
    // New ids follow first appearance. Example: nextId_ 5 and new keys B then A give B id 5 and A
    // id 6.
    for (const CommandKey* key : present) {
        if (const auto found = indexByKey_.find(*key); found != indexByKey_.end()) {
            Entry& e = entries_[found->second];
            if (e.status == Status::missing) {
                e.status = Status::active;
                changes.reactivated.push_back(*key);
            }
            // lastSeen moves forward for every present key, including ones that were already
            // active.
            e.lastSeen = time;
            continue;
        }
        // Above every existing id, so entries stay in id order.
        indexByKey_.emplace(*key, entries_.size());
        entries_.push_back({.id = nextId_, .key = *key, .status = Status::active, .firstSeen = time, .lastSeen = time});
        ++nextId_;
        changes.added.push_back(*key);
    }

    std::unordered_map<CommandKey, const MacroSteps*> stepTable;
    // try_emplace keeps the first macro of a given name; later ones with the same name are
    // ignored.
    for (const CubaseMacro& macro : macros) stepTable.try_emplace(macro.commandKey(), &macro.steps);

    std::vector<MacroPair> vanishedMacros;
    // These are the steps stored by an earlier reconcile, read before the loop below replaces
    // them.
    for (const CommandKey& key : changes.vanished)
        if (const Entry* e = entry(key); e->macroSteps) vanishedMacros.emplace_back(key, &*e->macroSteps);
    std::vector<MacroPair> appearedMacros;
    // Reactivated keys count as appeared too, so a macro renamed back to a name that had gone
    // missing still pairs with its vanished twin.
    for (const auto* list : {&changes.added, &changes.reactivated})
        for (const CommandKey& key : *list)
            if (const auto found = stepTable.find(key); found != stepTable.end())
                appearedMacros.emplace_back(key, found->second);
    changes.macroRenames = macroRenames(vanishedMacros, appearedMacros);

    // After the renames: they compare with the steps stored before.
    for (Entry& e : entries_) {
        // Missing entries keep their old steps for a later rename to match. An active entry whose
        // macro is absent from this list also keeps its previous steps.
        if (e.status != Status::active) continue;
        if (const auto found = stepTable.find(e.key); found != stepTable.end()) e.macroSteps = *found->second;
    }
    return changes;
}

// Sources run from the installed script, dated now, through this product's manifests from oldest
// to newest. A later source overrides earlier bindings. The last source alone decides which keys
// are active.
CommandRegistry CommandRegistry::recover(CubaseProduct product, const std::vector<CommandManifest>& manifests,
                                         const std::optional<CommandIdMap>& installedScript, Date now) {
    const Date time = floorToSecond(now);

    struct Source {
        const CommandIdMap* commands;
        Date date;
    };
    std::vector<Source> sources;
    if (installedScript) sources.push_back({&*installedScript, time});
    std::vector<const CommandManifest*> ownManifests;
    for (const CommandManifest& m : manifests)
        if (m.product == product) ownManifests.push_back(&m);
    // The hash breaks ties between equal creation times, so the replay order is fixed.
    std::stable_sort(ownManifests.begin(), ownManifests.end(), [](const CommandManifest* a, const CommandManifest* b) {
        if (a->createdAt != b->createdAt) return a->createdAt < b->createdAt;
        return a->hash < b->hash;
    });
    for (const CommandManifest* m : ownManifests) sources.push_back({&m->commands, m->createdAt});

    std::map<std::int64_t, CommandKey> keyById;
    std::unordered_map<CommandKey, std::int64_t> idByKey;
    std::unordered_map<std::int64_t, std::pair<Date, Date>> datesById;
    std::int64_t largest = -1;
    for (const Source& source : sources) {
        for (const auto& [id, key] : *source.commands) {
            // Ids outside 0 to idLimit - 1 are dropped.
            if (id < 0 || id >= idLimit) continue;
            // largest counts ids whose binding is later replaced, so the next id stays above every
            // id any source used.
            largest = std::max(largest, id);
            // A conflicting binding drops the older one with its dates. Example: {1: A} then {1:
            // B} leaves 1 to B, and A is gone. {1: A} then {2: A} leaves A at id 2, and id 1 is
            // gone.
            if (const auto bound = keyById.find(id); bound != keyById.end() && !(bound->second == key)) {
                idByKey.erase(bound->second);
                keyById.erase(bound);
                datesById.erase(id);
            }
            if (const auto bound = idByKey.find(key); bound != idByKey.end() && bound->second != id) {
                keyById.erase(bound->second);
                datesById.erase(bound->second);
                idByKey.erase(bound);
            }
            keyById.insert_or_assign(id, key);
            idByKey.insert_or_assign(key, id);
            // Dates span the sources that gave this same binding since its last conflict. The
            // installed script contributes now.
            const auto [dates, fresh] = datesById.try_emplace(id, source.date, source.date);
            if (!fresh) {
                dates->second.first = std::min(dates->second.first, source.date);
                dates->second.second = std::max(dates->second.second, source.date);
            }
        }
    }

    std::unordered_set<CommandKey> latestKeys;
    // The back source is the newest own manifest, or the installed script when no manifest is for
    // this product.
    if (!sources.empty())
        for (const auto& [id, key] : *sources.back().commands) latestKeys.insert(key);

    std::vector<Entry> entries;
    entries.reserve(keyById.size());
    // keyById is ordered, so entries come out in ascending id.
    for (const auto& [id, key] : keyById) {
        // at() cannot fail: keyById and datesById gain and lose each id together.
        const auto& [firstSeen, lastSeen] = datesById.at(id);
        entries.push_back({.id = id,
                           .key = key,
                           .status = latestKeys.contains(key) ? Status::active : Status::missing,
                           .firstSeen = firstSeen,
                           .lastSeen = lastSeen});
    }
    // With no valid id, largest stays -1 and the next id is 0.
    return CommandRegistry(currentSchema, product, largest + 1, std::move(entries));
}

}  // namespace vexmoor
