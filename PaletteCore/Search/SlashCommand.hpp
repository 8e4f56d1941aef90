#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vexmoor {

// A command typed after the palette's prefix character: a mode to switch
// to or an app action to run. The parser only recognises it; the palette
// session decides what it does.
class SlashCommand {
public:
    enum class Kind : std::uint8_t {
        category,
        plugins,
        pluginSlot,  // payload: slot number
        bypassSlot,
        openSlotEditor,
        removeSlot,
        instruments,
        slots,
        chains,
        macros,
        favorites,
        history,
        top,
        repeatTimes,  // payload: count
        keyBinding,
        freeKeys,
        app,  // payload: AppAction
    };

    static SlashCommand category() { return SlashCommand(Kind::category); }
    static SlashCommand plugins() { return SlashCommand(Kind::plugins); }
    static SlashCommand pluginSlot(std::int64_t slot) { return SlashCommand(Kind::pluginSlot, slot); }
    static SlashCommand bypassSlot(std::int64_t slot) { return SlashCommand(Kind::bypassSlot, slot); }
    static SlashCommand openSlotEditor(std::int64_t slot) { return SlashCommand(Kind::openSlotEditor, slot); }
    static SlashCommand removeSlot(std::int64_t slot) { return SlashCommand(Kind::removeSlot, slot); }
    static SlashCommand instruments() { return SlashCommand(Kind::instruments); }
    static SlashCommand slots() { return SlashCommand(Kind::slots); }
    static SlashCommand chains() { return SlashCommand(Kind::chains); }
    static SlashCommand macros() { return SlashCommand(Kind::macros); }
    static SlashCommand favorites() { return SlashCommand(Kind::favorites); }
    static SlashCommand history() { return SlashCommand(Kind::history); }
    static SlashCommand top() { return SlashCommand(Kind::top); }
    static SlashCommand repeatTimes(std::int64_t count) { return SlashCommand(Kind::repeatTimes, count); }
    static SlashCommand keyBinding() { return SlashCommand(Kind::keyBinding); }
    static SlashCommand freeKeys() { return SlashCommand(Kind::freeKeys); }
    static SlashCommand app(AppAction action) { return SlashCommand(Kind::app, 0, action); }

    Kind kind() const { return kind_; }
    // The slot of the four slot commands, the count of repeatTimes.
    std::optional<std::int64_t> number() const;
    std::optional<AppAction> appAction() const;

    // fxPlugins for plugins and pluginSlot, instruments, chains and macros
    // for their commands; none for the rest.
    std::optional<SearchScope> searchScope() const;

    friend bool operator==(const SlashCommand&, const SlashCommand&) = default;

private:
    explicit SlashCommand(Kind kind, std::int64_t number = 0, AppAction action = AppAction::openSettings)
        : kind_(kind), number_(number), action_(action) {}

    Kind kind_;
    std::int64_t number_;  // 0 unless the kind carries a number
    AppAction action_;     // openSettings unless the kind is app
};

// One row of the completion list shown while a command is being typed.
struct SlashCommandSpec {
    std::string token;  // with the prefix character: "/p", "/p3", "/p<N>"
    // None for a placeholder such as "/p<N>", which only shows a shape.
    std::optional<SlashCommand> command;
    bool takesArgument = false;

    friend bool operator==(const SlashCommandSpec&, const SlashCommandSpec&) = default;
};

template <>
struct EnumTraits<SlashCommand::Kind> {
    using K = SlashCommand::Kind;
    static constexpr std::string_view typeName = "SlashCommand.Kind";
    static constexpr EnumCase<K> cases[] = {
        {K::category, "category"},
        {K::plugins, "plugins"},
        {K::pluginSlot, "pluginSlot"},
        {K::bypassSlot, "bypassSlot"},
        {K::openSlotEditor, "openSlotEditor"},
        {K::removeSlot, "removeSlot"},
        {K::instruments, "instruments"},
        {K::slots, "slots"},
        {K::chains, "chains"},
        {K::macros, "macros"},
        {K::favorites, "favorites"},
        {K::history, "history"},
        {K::top, "top"},
        {K::repeatTimes, "repeatTimes"},
        {K::keyBinding, "keyBinding"},
        {K::freeKeys, "freeKeys"},
        {K::app, "app"},
    };
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::SlashCommand> {
    std::size_t operator()(const vexmoor::SlashCommand& command) const noexcept;
};

template <>
struct std::hash<vexmoor::SlashCommandSpec> {
    std::size_t operator()(const vexmoor::SlashCommandSpec& entry) const noexcept;
};
