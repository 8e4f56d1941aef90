#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/Plugin.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vexmoor {

// Anything the palette can find, flattened to the texts the search index
// reads, with what to run and what sort of row it is.
struct SearchItem {
    // What sort of item it is; ranking breaks ties on `sortOrder`.
    class Kind {
    public:
        struct CommandCase {
            CommandKind kind = CommandKind::command;
            friend bool operator==(const CommandCase&, const CommandCase&) = default;
        };
        struct PluginCase {
            bool isInstrument = false;
            friend bool operator==(const PluginCase&, const PluginCase&) = default;
        };
        struct UserMacroCase {
            friend bool operator==(const UserMacroCase&, const UserMacroCase&) = default;
        };
        struct ChainCase {
            friend bool operator==(const ChainCase&, const ChainCase&) = default;
        };
        struct AppCase {
            AppAction action = AppAction::openSettings;
            friend bool operator==(const AppCase&, const AppCase&) = default;
        };
        // Alternatives in declaration order: the index is the case.
        using Value = std::variant<CommandCase, PluginCase, UserMacroCase, ChainCase, AppCase>;
        enum class Case { command, plugin, userMacro, chain, app };

        // A plain key command.
        Kind();
        Kind(Value value) : value_(value) {}  // NOLINT: implicit by design
        template <class Case>
        requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) Kind(Case value)
            : value_(value) {}  // NOLINT: implicit by design

        static Kind command(CommandKind kind) { return CommandCase{kind}; }
        static Kind plugin(bool isInstrument) { return PluginCase{isInstrument}; }
        static Kind userMacro() { return UserMacroCase{}; }
        static Kind chain() { return ChainCase{}; }
        static Kind app(AppAction action) { return AppCase{action}; }

        Case tag() const { return static_cast<Case>(value_.index()); }
        const Value& value() const { return value_; }
        // The payload of one case, or nullptr for another case.
        template <class T>
        const T* as() const {
            return std::get_if<T>(&value_);
        }

        // Plain key commands, logical presets 0; Cubase and user macros 1;
        // plug-ins and chains 2; process-plug-in commands 3; app actions 4.
        int sortOrder() const;

        friend bool operator==(const Kind&, const Kind&) = default;

    private:
        Value value_;
    };

    ItemRef ref;
    Kind kind;
    std::string title;
    std::optional<std::string> category;  // commands only
    std::vector<std::string> aliases;     // the user's, in stored order
    std::optional<std::string> vendor;    // plug-ins only, present even when empty
    std::vector<std::string> subCategories;
    std::vector<std::string> collections;
    std::vector<std::string> menuPath;

    static SearchItem command(const Command& command, std::vector<std::string> aliases,
                              std::vector<std::string> menuPath);
    static SearchItem plugin(const Plugin& plugin, std::vector<std::string> aliases);
    static SearchItem macro(const UserMacro& macro, std::vector<std::string> aliases);
    static SearchItem chain(const PluginChain& chain, std::vector<std::string> aliases);
    static SearchItem app(AppAction action, std::string title, std::vector<std::string> aliases);

    bool isFXPlugin() const;
    bool isInstrumentPlugin() const;
    // A Cubase macro command or a user macro.
    bool isMacro() const;
    // The uid a "Process Plug-in" command processes: its name upper-cased,
    // as plug-in uids are compared.
    std::optional<std::string> processPluginUID() const;

    friend bool operator==(const SearchItem&, const SearchItem&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::SearchItem::Kind> {
    std::size_t operator()(const vexmoor::SearchItem::Kind& kind) const noexcept;
};

template <>
struct std::hash<vexmoor::SearchItem> {
    std::size_t operator()(const vexmoor::SearchItem& item) const;
};
