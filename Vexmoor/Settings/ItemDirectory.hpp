#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexmoor {

struct Catalog;

// Title, second line, symbol and existence of every item reference the
// settings window shows, from one snapshot of the catalog, the macros and
// the chains. Never fails: a reference to something gone gets fallback
// texts. Immutable once built; the settings model replaces it whole.
class ItemDirectory final : public ItemLookup {
public:
    ItemDirectory() = default;
    // Of entries sharing a key, the first in list order is kept.
    ItemDirectory(const Catalog& catalog, const std::vector<UserMacro>& macros,
                  const std::vector<PluginChain>& chains);

    // Looks the uid up upper-cased: the catalog stores uids that way.
    const Plugin* plugin(std::string_view uid) const;

    const Command* command(const CommandKey& key) const override;
    const PluginChain* chain(const UUID& id) const override;
    const UserMacro* macro(const UUID& id) const override;

    bool exists(const ItemRef& ref) const override;
    std::string title(const ItemRef& ref) const override;
    // A system symbol name. A command's comes from its category, so one
    // that left the catalog keeps it.
    std::string symbol(const ItemRef& ref) const override;
    std::optional<std::string> subtitle(const ItemRef& ref) const override;

    // Slot 0 is the instrument slot; any other is shown as its number.
    static std::string title(SlotAction action, std::int64_t slot);
    // Vendor and format label joined by " · ", empty parts dropped.
    static std::string pluginDetail(const Plugin& plugin);

    const std::unordered_map<CommandKey, Command>& commands() const { return commands_; }
    const std::unordered_map<std::string, Plugin>& plugins() const { return plugins_; }
    const std::unordered_map<UUID, UserMacro>& macros() const { return macros_; }
    const std::unordered_map<UUID, PluginChain>& chains() const { return chains_; }

private:
    std::unordered_map<CommandKey, Command> commands_;
    std::unordered_map<std::string, Plugin> plugins_;
    std::unordered_map<UUID, UserMacro> macros_;
    std::unordered_map<UUID, PluginChain> chains_;
};

}  // namespace vexmoor
