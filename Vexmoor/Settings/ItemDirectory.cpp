/*
 * Indexes one snapshot of the catalog, macros and chains in four hash maps and answers the
 * settings window's item questions from them. exists, title, symbol and subtitle each switch on
 * the reference's kind and consult the matching map. Plug-in lookups go through plugin(), which
 * upper-cases the uid first. A reference to an absent entry gets a fallback taken from the
 * reference itself or a localized placeholder, so no question fails. The static slot title also
 * serves slot references.
 */
#include "Vexmoor/Settings/ItemDirectory.hpp"

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {
namespace {

// First entry wins: a later duplicate is dropped, never an error.
template <class Map, class List, class KeyOf>
void fill(Map& map, const List& list, KeyOf keyOf) {
    // try_emplace leaves an existing value in place on a repeated key, so for entries sharing a
    // key the first in list order wins. reserve sizes the map for the case where every key is
    // distinct.
    map.reserve(list.size());
    for (const auto& entry : list) map.try_emplace(keyOf(entry), entry);
}

// The label shown after the vendor in pluginDetail. The trailing return covers a value outside the
// listed enumerators.
std::string_view formatLabel(PluginFormat format) {
    switch (format) {
        case PluginFormat::vst2: return "VST2";
        case PluginFormat::vst3: return "VST3";
    }
    return "VST3";
}

}  // namespace

ItemDirectory::ItemDirectory(const Catalog& catalog, const std::vector<UserMacro>& macros,
                             const std::vector<PluginChain>& chains) {
    fill(commands_, catalog.commands, [](const Command& c) { return c.key; });
    // Keys are stored exactly as the catalog has them; plugin() changes only the queried uid.
    fill(plugins_, catalog.plugins, [](const Plugin& p) { return p.uid; });
    fill(macros_, macros, [](const UserMacro& m) { return m.id; });
    fill(chains_, chains, [](const PluginChain& c) { return c.id; });
}

const Plugin* ItemDirectory::plugin(std::string_view uid) const {
    // A uid of any case finds its entry, e.g. a query "ab12" looks up "AB12".
    const auto found = plugins_.find(unicode::uppercased(uid));
    return found == plugins_.end() ? nullptr : &found->second;
}

namespace {
template <class Map, class Key>
const typename Map::mapped_type* directoryEntry(const Map& map, const Key& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}
}  // namespace

const Command* ItemDirectory::command(const CommandKey& key) const { return directoryEntry(commands_, key); }
const PluginChain* ItemDirectory::chain(const UUID& id) const { return directoryEntry(chains_, id); }
const UserMacro* ItemDirectory::macro(const UUID& id) const { return directoryEntry(macros_, id); }

bool ItemDirectory::exists(const ItemRef& ref) const {
    switch (ref.kind()) {
        // Plug-ins go through plugin() so that a uid in another case still counts. Slot and app
        // references name nothing stored here, so they always exist.
        case ItemRef::Kind::command: return commands_.contains(*ref.commandKey());
        case ItemRef::Kind::plugin: return plugin(ref.as<ItemRef::PluginRef>()->uid) != nullptr;
        case ItemRef::Kind::chain: return chains_.contains(ref.as<ItemRef::ChainRef>()->id);
        case ItemRef::Kind::macro: return macros_.contains(ref.as<ItemRef::MacroRef>()->id);
        case ItemRef::Kind::slot:
        case ItemRef::Kind::app: return true;
    }
    return false;
}

std::string ItemDirectory::title(const ItemRef& ref) const {
    switch (ref.kind()) {
        case ItemRef::Kind::command: {
            const CommandKey& key = *ref.commandKey();
            const auto found = commands_.find(key);
            // A command that left the catalog is titled by its key's name rather than a
            // placeholder.
            return found == commands_.end() ? key.name : found->second.title;
        }
        case ItemRef::Kind::plugin: {
            const std::string& uid = ref.as<ItemRef::PluginRef>()->uid;
            const Plugin* found = plugin(uid);
            // An unknown plug-in shows its raw uid as its title.
            return found ? found->name : uid;
        }
        case ItemRef::Kind::chain: {
            const auto found = chains_.find(ref.as<ItemRef::ChainRef>()->id);
            // Chains and macros are known only by id, so a gone one gets a localized placeholder
            // instead.
            return found == chains_.end() ? L("Deleted chain") : found->second.name;
        }
        case ItemRef::Kind::macro: {
            const auto found = macros_.find(ref.as<ItemRef::MacroRef>()->id);
            return found == macros_.end() ? L("Deleted macro") : found->second.name;
        }
        case ItemRef::Kind::slot: {
            const auto* slot = ref.as<ItemRef::SlotRef>();
            // Delegates to the static overload, so slot 0 reads as the instrument.
            return title(slot->action, slot->index);
        }
        case ItemRef::Kind::app: return SearchIndexFactory::title(ref.as<ItemRef::AppRef>()->action);
    }
    return {};
}

std::string ItemDirectory::symbol(const ItemRef& ref) const {
    switch (ref.kind()) {
        case ItemRef::Kind::command:
            // The symbol is chosen from the key's category alone. Both logical-preset kinds share
            // one symbol, and an unlisted kind falls back to "command".
            switch (commandKind(ref.commandKey()->category)) {
                case CommandKind::command: return "command";
                case CommandKind::cubaseMacro: return "list.bullet.rectangle";
                case CommandKind::logicalPreset:
                case CommandKind::projectLogicalPreset: return "slider.horizontal.3";
                case CommandKind::processPlugin: return "waveform";
            }
            return "command";
        case ItemRef::Kind::plugin: {
            const Plugin* found = plugin(ref.as<ItemRef::PluginRef>()->uid);
            // A plug-in absent from the catalog cannot be checked as an instrument, so it shows
            // the effect symbol.
            return found && found->isInstrument() ? "pianokeys" : "slider.vertical.3";
        }
        case ItemRef::Kind::chain: return "link";
        case ItemRef::Kind::macro: return "list.number";
        case ItemRef::Kind::slot: return "rectangle.stack";
        case ItemRef::Kind::app: return "gearshape";
    }
    return "command";
}

std::optional<std::string> ItemDirectory::subtitle(const ItemRef& ref) const {
    switch (ref.kind()) {
        // A command's second line is its category as stored, not passed through L.
        case ItemRef::Kind::command: return ref.commandKey()->category;
        case ItemRef::Kind::plugin: {
            const Plugin* found = plugin(ref.as<ItemRef::PluginRef>()->uid);
            // An unknown plug-in gets no second line rather than a fallback text.
            if (!found) return std::nullopt;
            return pluginDetail(*found);
        }
        case ItemRef::Kind::chain: return L("Chain");
        case ItemRef::Kind::macro: return L("Macro");
        case ItemRef::Kind::slot: return L("Slot action");
        case ItemRef::Kind::app: return L("Vexmoor");
    }
    return std::nullopt;
}

std::string ItemDirectory::title(SlotAction action, std::int64_t slot) {
    // Any nonzero number, negative included, is formatted into the slot text, e.g. clear with slot
    // 3 gives "Clear slot 3".
    const bool instrument = slot == 0;
    switch (action) {
        case SlotAction::toggleBypass:
            return instrument ? L("Bypass on/off: instrument") : L("Bypass on/off: slot %ld", slot);
        case SlotAction::toggleOn:
            return instrument ? L("Activate on/off: instrument") : L("Activate on/off: slot %ld", slot);
        case SlotAction::toggleEditor:
            return instrument ? L("Open/close editor: instrument") : L("Open/close editor: slot %ld", slot);
        case SlotAction::clear: return instrument ? L("Remove the instrument") : L("Clear slot %ld", slot);
    }
    return {};
}

std::string ItemDirectory::pluginDetail(const Plugin& plugin) {
    std::string detail = plugin.vendor;
    // The separator follows only a non-empty vendor. Vendor V with VST3 gives "V · VST3", and no
    // vendor gives just "VST3".
    if (!detail.empty()) detail += " \u00B7 ";
    detail += formatLabel(plugin.format);
    return detail;
}

}  // namespace vexmoor
