#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexmoor {

// What a palette row stands for. Its storage key ("cmd:<category>/<name>",
// "plg:<uid>", "chn:<UUID>", "mac:<UUID>", "slt:<action>:<index>",
// "app:<action>") is its text form everywhere.
class ItemRef {
public:
    struct CommandRef {
        CommandKey key;
        friend bool operator==(const CommandRef&, const CommandRef&) = default;
    };
    struct PluginRef {
        std::string uid;  // kept exactly as given
        friend bool operator==(const PluginRef&, const PluginRef&) = default;
    };
    struct ChainRef {
        UUID id;
        friend bool operator==(const ChainRef&, const ChainRef&) = default;
    };
    struct MacroRef {
        UUID id;
        friend bool operator==(const MacroRef&, const MacroRef&) = default;
    };
    struct SlotRef {
        SlotAction action = SlotAction::toggleBypass;
        std::int64_t index = 0;
        friend bool operator==(const SlotRef&, const SlotRef&) = default;
    };
    struct AppRef {
        AppAction action = AppAction::openSettings;
        friend bool operator==(const AppRef&, const AppRef&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<CommandRef, PluginRef, ChainRef, MacroRef, SlotRef, AppRef>;
    enum class Kind { command, plugin, chain, macro, slot, app };

    // An empty command key ("cmd:/"), so records holding a reference can be
    // default-made.
    ItemRef() = default;
    ItemRef(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) ItemRef(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ItemRef command(CommandKey key) { return CommandRef{std::move(key)}; }
    static ItemRef command(std::string category, std::string name) {
        return CommandRef{{std::move(category), std::move(name)}};
    }
    static ItemRef plugin(std::string uid) { return PluginRef{std::move(uid)}; }
    static ItemRef chain(UUID id) { return ChainRef{id}; }
    static ItemRef macro(UUID id) { return MacroRef{id}; }
    static ItemRef slot(SlotAction action, std::int64_t index) { return SlotRef{action, index}; }
    static ItemRef app(AppAction action) { return AppRef{action}; }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }

    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    const CommandKey* commandKey() const {
        auto c = as<CommandRef>();
        return c ? &c->key : nullptr;
    }

    std::string storageKey() const;
    std::string description() const { return storageKey(); }
    // Nothing for a text that is not a storage key.
    static std::optional<ItemRef> fromStorageKey(std::string_view text);

    friend bool operator==(const ItemRef&, const ItemRef&) = default;

private:
    Value value_;
};

// A JSON string holding the storage key.
template <>
struct JSONCodec<ItemRef> {
    static Json encode(const ItemRef& ref);
    static ItemRef decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ItemRef> {
    std::size_t operator()(const vexmoor::ItemRef& ref) const;
};
