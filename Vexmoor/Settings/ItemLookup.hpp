#pragma once

#include <optional>
#include <string>

namespace vexmoor {

class ItemRef;
struct Command;
struct CommandKey;
struct PluginChain;
struct UserMacro;
struct UUID;

// The questions the settings window asks about anything an item reference
// can name: a title, a second line, a symbol and whether it still exists,
// plus the commands, chains and macros behind references. The settings
// window's item directory answers them from one snapshot; nothing here
// fails, a reference to something gone gets fallback texts.
class ItemLookup {
public:
    virtual ~ItemLookup() = default;

    // nullptr when absent; valid as long as the lookup.
    virtual const Command* command(const CommandKey& key) const = 0;
    virtual const PluginChain* chain(const UUID& id) const = 0;
    virtual const UserMacro* macro(const UUID& id) const = 0;

    virtual bool exists(const ItemRef& ref) const = 0;
    virtual std::string title(const ItemRef& ref) const = 0;
    virtual std::optional<std::string> subtitle(const ItemRef& ref) const = 0;
    // The name of a symbol of the app's icon set.
    virtual std::string symbol(const ItemRef& ref) const = 0;

protected:
    ItemLookup() = default;
    ItemLookup(const ItemLookup&) = default;
    ItemLookup& operator=(const ItemLookup&) = default;
};

}  // namespace vexmoor
