/*
 * Maps session values to the user-facing strings the palette shows, each English text passed
 * through L as its key. Connection states get a row title, an optional hint and a short chip.
 * Panel actions, slash commands, selections and windows get their labels. Every switch returns in
 * each named case, so the trailing return after it is reached only for a value outside the
 * enumerators.
 */
#include "PaletteCore/Session/SessionText.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

// Full sentence for the warning row; connected has a text too, although callers may not show a
// warning then.
std::string SessionText::warning(ConnectionState state) {
    switch (state) {
        case ConnectionState::cubaseNotRunning:
            return L("Cubase is not running");
        case ConnectionState::multipleInstances:
            return L("More than one Cubase is running");
        case ConnectionState::scriptNotInstalled:
            return L("The MIDI Remote script is not installed");
        case ConnectionState::waitingForScript:
            return L("Waiting for the MIDI Remote script");
        case ConnectionState::scriptOutdated:
            return L("The MIDI Remote script is out of date");
        case ConnectionState::notResponding:
            return L("Cubase is not responding");
        case ConnectionState::connected:
            return L("Connected");
    }
    // An empty string for an out-of-range state value.
    return {};
}

// Connected is the only state with no hint, so callers can use the empty optional to omit the line
// under the warning.
std::optional<std::string> SessionText::warningHint(ConnectionState state) {
    switch (state) {
        case ConnectionState::cubaseNotRunning:
            return L("Start Cubase to run commands");
        case ConnectionState::multipleInstances:
            return L("Quit the other instances of Cubase or Nuendo");
        case ConnectionState::scriptNotInstalled:
            return L("Install it from the setup");
        case ConnectionState::waitingForScript:
            return L("In Cubase: Studio › MIDI Remote Manager › Reload Scripts");
        case ConnectionState::scriptOutdated:
            return L("Regenerate it and reload the scripts in Cubase");
        case ConnectionState::notResponding:
            return L("Cubase may be busy or showing a dialog");
        case ConnectionState::connected:
            return std::nullopt;
    }
    return std::nullopt;
}

// Shorter wording than warning() for the same states, for the context bar.
std::string SessionText::warningChip(ConnectionState state) {
    switch (state) {
        case ConnectionState::cubaseNotRunning:
            return L("Cubase not running");
        case ConnectionState::multipleInstances:
            return L("Several Cubase instances");
        case ConnectionState::scriptNotInstalled:
            return L("Script not installed");
        case ConnectionState::waitingForScript:
            return L("Waiting for script");
        case ConnectionState::scriptOutdated:
            return L("Script out of date");
        case ConnectionState::notResponding:
            return L("Not responding");
        case ConnectionState::connected:
            return L("Connected");
    }
    return {};
}

// The two flags change only the favorite and insertIntoSlot titles; for example, favorite with
// isFavorite true gives "Remove from favorites", and insertIntoSlot with isChain true gives
// "Choose first slot…".
std::string SessionText::panelTitle(PanelAction action, bool isFavorite, bool isChain) {
    switch (action) {
        case PanelAction::runTimes:
            return L("Run N times…");
        case PanelAction::addAlias:
            return L("Add alias…");
        case PanelAction::copy:
            return L("Copy");
        case PanelAction::hide:
            return L("Hide");
        case PanelAction::favorite:
            return isFavorite ? L("Remove from favorites") : L("Add to favorites");
        case PanelAction::insertIntoSlot:
            return isChain ? L("Choose first slot…") : L("Insert into slot…");
        case PanelAction::processAudio:
            return L("Process selected audio");
        case PanelAction::edit:
            return L("Edit in Settings");
        case PanelAction::slotEditor:
            return L("Open or close the editor");
        case PanelAction::slotBypass:
            return L("Bypass");
        case PanelAction::slotOn:
            return L("Activate or deactivate");
        case PanelAction::slotClear:
            return L("Remove");
    }
    return {};
}

namespace {

std::string describeCommand(const SlashCommand& command) {
    using Kind = SlashCommand::Kind;
    // A command without a number is described with 0; only the slot and repeat kinds put the
    // number into their text.
    const std::int64_t number = command.number().value_or(0);
    switch (command.kind()) {
        case Kind::pluginSlot:
            return L("Insert a plug-in into slot %d", number);
        case Kind::bypassSlot:
            return L("Bypass slot %d", number);
        case Kind::openSlotEditor:
            return L("Open the editor of slot %d", number);
        case Kind::removeSlot:
            return L("Remove the plug-in in slot %d", number);
        case Kind::repeatTimes:
            // plural receives the count with both English forms, so a count of 1 and a count of 3
            // can use different keys before %d is filled in.
            return L(plural(number, "Run %d time", "Run %d times"), number);
        case Kind::app:
            return SearchIndexFactory::title(*command.appAction());
        // The kinds from here on are listings that take no number, so their texts are fixed.
        case Kind::category:
            return L("Commands of a category");
        case Kind::plugins:
            return L("Effect plug-ins");
        case Kind::instruments:
            return L("Instruments");
        case Kind::slots:
            return L("Slots of the selected track");
        case Kind::chains:
            return L("Plug-in chains");
        case Kind::macros:
            return L("Macros");
        case Kind::favorites:
            return L("Favorites");
        case Kind::history:
            return L("History");
        case Kind::top:
            return L("Most used");
        case Kind::keyBinding:
            return L("Commands with a shortcut");
        case Kind::freeKeys:
            return L("Shortcuts no Cubase command uses");
    }
    return {};
}

// The second character of a text, a grapheme cluster; empty when it has
// fewer than two.
std::string_view secondCharacter(std::string_view text) {
    // The text is walked by grapheme cluster rather than by byte, so a multi-byte character counts
    // as one.
    unicode::GraphemeCursor cursor(text);
    unicode::Grapheme character;
    // The first next consumes the first cluster and the second puts the second cluster into
    // `character`; if either fails, the result is empty. For example, a one-character token gives
    // empty.
    if (!cursor.next(character) || !cursor.next(character)) return {};
    return character.text;
}

}  // namespace

// A parsed command is described in full with its number. A spec still being typed falls back to
// the letter after the prefix.
std::string SessionText::describe(const SlashCommandSpec& spec) {
    if (spec.command) return describeCommand(*spec.command);
    // The letter is a whole grapheme cluster, so only a single ASCII letter can match the
    // comparisons below.
    const std::string_view letter = secondCharacter(spec.token);
    if (letter == "p") return L("Insert a plug-in into slot N");
    if (letter == "b") return L("Bypass slot N");
    if (letter == "o") return L("Open the editor of slot N");
    if (letter == "x") return L("Remove the plug-in in slot N");
    if (letter == "r") return L("Run N times");
    // An unrecognised letter, or a token too short to have one, gives an empty description.
    return {};
}

// Unknown yields no name, so the context bar shows nothing rather than a guess, while nothing
// selected is named explicitly.
std::optional<std::string> SessionText::selection(SelectionKind kind) {
    switch (kind) {
        case SelectionKind::unknown:
            return std::nullopt;
        case SelectionKind::nothing:
            return L("Nothing selected");
        case SelectionKind::audio:
            return L("Audio selected");
        case SelectionKind::midi:
            return L("MIDI selected");
        case SelectionKind::mixed:
            return L("Audio and MIDI selected");
        case SelectionKind::other:
            return L("Other selection");
    }
    return std::nullopt;
}

// Unknown, project and other windows yield no name; only the editors and the MixConsole are named.
std::optional<std::string> SessionText::window(WindowKind kind) {
    switch (kind) {
        case WindowKind::unknown:
        case WindowKind::project:
        case WindowKind::other:
            return std::nullopt;
        case WindowKind::keyEditor:
            return L("Key Editor");
        case WindowKind::drumEditor:
            return L("Drum Editor");
        case WindowKind::scoreEditor:
            return L("Score Editor");
        case WindowKind::listEditor:
            return L("List Editor");
        case WindowKind::sampleEditor:
            return L("Sample Editor");
        case WindowKind::audioPartEditor:
            return L("Audio Part Editor");
        case WindowKind::patternEditor:
            return L("Pattern Editor");
        case WindowKind::mixConsole:
            return L("MixConsole");
    }
    return std::nullopt;
}

}  // namespace vexmoor
