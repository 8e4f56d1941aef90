#pragma once

#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Search/SlashCommand.hpp"
#include "PaletteCore/Session/SessionRows.hpp"

#include <optional>
#include <string>

namespace vexmoor {

// The texts several parts of the palette session show for the same things,
// each passed through L with its English text as the key.
class SessionText {
public:
    SessionText() = delete;

    // The connection warning as a row title, the hint under it (none when
    // connected) and the short form of the context bar.
    static std::string warning(ConnectionState state);
    static std::optional<std::string> warningHint(ConnectionState state);
    static std::string warningChip(ConnectionState state);

    // `isFavorite` matters only for `favorite`, `isChain` only for
    // `insertIntoSlot`.
    static std::string panelTitle(PanelAction action, bool isFavorite, bool isChain);

    // A slash command's description; a spec still waiting for its number is
    // described by the letter after the prefix, with a literal "N".
    static std::string describe(const SlashCommandSpec& spec);

    // Context-bar names; none for what is not named.
    static std::optional<std::string> selection(SelectionKind kind);
    static std::optional<std::string> window(WindowKind kind);
};

}  // namespace vexmoor
