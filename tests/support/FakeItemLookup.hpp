#pragma once

// The settings window's item questions answered from plain lists, as the
// item directory answers them: first entry of a repeated key wins, and
// anything gone gets the directory's fallback texts.
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"

#include <unordered_map>

namespace vexmoor::testing {

class FakeItemLookup final : public ItemLookup {
public:
    FakeItemLookup() = default;
    FakeItemLookup(const Catalog& catalog, const std::vector<UserMacro>& macros,
                   const std::vector<PluginChain>& chains) {
        for (const Command& command : catalog.commands) commands_.try_emplace(command.key, command);
        for (const Plugin& plugin : catalog.plugins) plugins_.try_emplace(plugin.uid, plugin);
        for (const UserMacro& macro : macros) macros_.try_emplace(macro.id, macro);
        for (const PluginChain& chain : chains) chains_.try_emplace(chain.id, chain);
    }

    void add(Command command) { commands_.try_emplace(command.key, std::move(command)); }
    void add(Plugin plugin) { plugins_.try_emplace(plugin.uid, std::move(plugin)); }
    void add(UserMacro macro) { macros_.try_emplace(macro.id, std::move(macro)); }
    void add(PluginChain chain) { chains_.try_emplace(chain.id, std::move(chain)); }

    const Command* command(const CommandKey& key) const override { return find(commands_, key); }
    const PluginChain* chain(const UUID& id) const override { return find(chains_, id); }
    const UserMacro* macro(const UUID& id) const override { return find(macros_, id); }
    const Plugin* plugin(std::string_view uid) const { return find(plugins_, unicode::uppercased(uid)); }

    bool exists(const ItemRef& ref) const override {
        switch (ref.kind()) {
            case ItemRef::Kind::command: return command(*ref.commandKey()) != nullptr;
            case ItemRef::Kind::plugin: return plugin(ref.as<ItemRef::PluginRef>()->uid) != nullptr;
            case ItemRef::Kind::chain: return chain(ref.as<ItemRef::ChainRef>()->id) != nullptr;
            case ItemRef::Kind::macro: return macro(ref.as<ItemRef::MacroRef>()->id) != nullptr;
            default: return true;
        }
    }

    std::string title(const ItemRef& ref) const override {
        switch (ref.kind()) {
            case ItemRef::Kind::command: {
                const Command* found = command(*ref.commandKey());
                return found ? found->title : ref.commandKey()->name;
            }
            case ItemRef::Kind::plugin: {
                const auto& uid = ref.as<ItemRef::PluginRef>()->uid;
                const Plugin* found = plugin(uid);
                return found ? found->name : uid;
            }
            case ItemRef::Kind::chain: {
                const PluginChain* found = chain(ref.as<ItemRef::ChainRef>()->id);
                return found ? found->name : L("Deleted chain");
            }
            case ItemRef::Kind::macro: {
                const UserMacro* found = macro(ref.as<ItemRef::MacroRef>()->id);
                return found ? found->name : L("Deleted macro");
            }
            case ItemRef::Kind::slot: {
                const auto& slot = *ref.as<ItemRef::SlotRef>();
                if (slot.action == SlotAction::clear)
                    return slot.index == 0 ? L("Remove the instrument") : L("Clear slot %ld", slot.index);
                return slot.index == 0 ? L("Bypass on/off: instrument") : L("Bypass on/off: slot %ld", slot.index);
            }
            case ItemRef::Kind::app: return SearchIndexFactory::title(ref.as<ItemRef::AppRef>()->action);
        }
        return {};
    }

    std::optional<std::string> subtitle(const ItemRef& ref) const override {
        switch (ref.kind()) {
            case ItemRef::Kind::command: return ref.commandKey()->category;
            case ItemRef::Kind::plugin: {
                const Plugin* found = plugin(ref.as<ItemRef::PluginRef>()->uid);
                if (!found) return std::nullopt;
                const std::string format = found->format == PluginFormat::vst2 ? "VST2" : "VST3";
                return found->vendor.empty() ? format : found->vendor + " \u00B7 " + format;
            }
            case ItemRef::Kind::chain: return L("Chain");
            case ItemRef::Kind::macro: return L("Macro");
            case ItemRef::Kind::slot: return L("Slot action");
            case ItemRef::Kind::app: return L("Vexmoor");
        }
        return std::nullopt;
    }

    std::string symbol(const ItemRef& ref) const override {
        switch (ref.kind()) {
            case ItemRef::Kind::command:
                switch (commandKind(ref.commandKey()->category)) {
                    case CommandKind::cubaseMacro: return "list.bullet.rectangle";
                    case CommandKind::logicalPreset:
                    case CommandKind::projectLogicalPreset: return "slider.horizontal.3";
                    case CommandKind::processPlugin: return "waveform";
                    case CommandKind::command: return "command";
                }
                return "command";
            case ItemRef::Kind::plugin: {
                const Plugin* found = plugin(ref.as<ItemRef::PluginRef>()->uid);
                return found && found->isInstrument() ? "pianokeys" : "slider.vertical.3";
            }
            case ItemRef::Kind::chain: return "link";
            case ItemRef::Kind::macro: return "list.number";
            case ItemRef::Kind::slot: return "rectangle.stack";
            case ItemRef::Kind::app: return "gearshape";
        }
        return "command";
    }

private:
    template <class Map, class Key>
    static const typename Map::mapped_type* find(const Map& map, const Key& key) {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    }

    std::unordered_map<CommandKey, Command> commands_;
    std::unordered_map<std::string, Plugin> plugins_;
    std::unordered_map<UUID, UserMacro> macros_;
    std::unordered_map<UUID, PluginChain> chains_;
};

}  // namespace vexmoor::testing
