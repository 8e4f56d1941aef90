#include "PaletteCore/Search/SlashCommand.hpp"

#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor {

std::optional<std::int64_t> SlashCommand::number() const {
    switch (kind_) {
        case Kind::pluginSlot:
        case Kind::bypassSlot:
        case Kind::openSlotEditor:
        case Kind::removeSlot:
        case Kind::repeatTimes:
            return number_;
        default:
            return std::nullopt;
    }
}

std::optional<AppAction> SlashCommand::appAction() const {
    if (kind_ != Kind::app) return std::nullopt;
    return action_;
}

std::optional<SearchScope> SlashCommand::searchScope() const {
    switch (kind_) {
        case Kind::plugins:
        case Kind::pluginSlot:
            return SearchScope::fxPlugins();
        case Kind::instruments:
            return SearchScope::instruments();
        case Kind::chains:
            return SearchScope::chains();
        case Kind::macros:
            return SearchScope::macros();
        default:
            return std::nullopt;
    }
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::SlashCommand>::operator()(const vexmoor::SlashCommand& command) const noexcept {
    std::size_t seed = static_cast<std::size_t>(command.kind());
    vexmoor::hashAppend(seed, command.number().value_or(0));
    vexmoor::hashCombine(seed,
                         static_cast<std::size_t>(command.appAction().value_or(vexmoor::AppAction::openSettings)));
    return seed;
}

std::size_t std::hash<vexmoor::SlashCommandSpec>::operator()(const vexmoor::SlashCommandSpec& entry) const noexcept {
    std::size_t seed = std::hash<std::string>{}(entry.token);
    vexmoor::hashAppend(seed, entry.command.has_value());
    if (entry.command) vexmoor::hashAppend(seed, *entry.command);
    vexmoor::hashAppend(seed, entry.takesArgument);
    return seed;
}
