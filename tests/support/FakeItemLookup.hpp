#pragma once

// The settings window's item questions over lists a test grows one entry at
// a time; the answers are the real item directory's, rebuilt on each entry.
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "Vexmoor/Settings/ItemDirectory.hpp"
#include "Vexmoor/Settings/ItemLookup.hpp"

#include <vector>

namespace vexmoor::testing {

class FakeItemLookup final : public ItemLookup {
public:
    FakeItemLookup() = default;
    FakeItemLookup(const Catalog& catalog, const std::vector<UserMacro>& macros,
                   const std::vector<PluginChain>& chains)
        : catalog_(catalog), macros_(macros), chains_(chains) {
        rebuild();
    }

    // Entries added later than one with the same key are ignored, as in the
    // directory. Pointers handed out before an addition go stale.
    void add(Command command) {
        catalog_.commands.push_back(std::move(command));
        rebuild();
    }
    void add(Plugin plugin) {
        catalog_.plugins.push_back(std::move(plugin));
        rebuild();
    }
    void add(UserMacro macro) {
        macros_.push_back(std::move(macro));
        rebuild();
    }
    // Many at once: one rebuild, so large graphs stay quick to set up.
    void add(std::vector<UserMacro> macros) {
        for (auto& macro : macros) macros_.push_back(std::move(macro));
        rebuild();
    }
    void add(PluginChain chain) {
        chains_.push_back(std::move(chain));
        rebuild();
    }

    const Command* command(const CommandKey& key) const override { return directory_.command(key); }
    const PluginChain* chain(const UUID& id) const override { return directory_.chain(id); }
    const UserMacro* macro(const UUID& id) const override { return directory_.macro(id); }
    const Plugin* plugin(std::string_view uid) const { return directory_.plugin(uid); }
    bool exists(const ItemRef& ref) const override { return directory_.exists(ref); }
    std::string title(const ItemRef& ref) const override { return directory_.title(ref); }
    std::optional<std::string> subtitle(const ItemRef& ref) const override { return directory_.subtitle(ref); }
    std::string symbol(const ItemRef& ref) const override { return directory_.symbol(ref); }

private:
    void rebuild() { directory_ = ItemDirectory(catalog_, macros_, chains_); }

    Catalog catalog_;
    std::vector<UserMacro> macros_;
    std::vector<PluginChain> chains_;
    ItemDirectory directory_;
};

}  // namespace vexmoor::testing
