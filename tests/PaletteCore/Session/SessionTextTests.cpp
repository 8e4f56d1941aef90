#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Session/SessionText.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vexmoor {
namespace {

TEST(SessionText, ConnectionTextsOfEveryState) {
    const struct {
        ConnectionState state;
        const char* warning;
        std::optional<std::string> hint;
        const char* chip;
    } rows[] = {
        {ConnectionState::cubaseNotRunning, "Cubase is not running", "Start Cubase to run commands",
         "Cubase not running"},
        {ConnectionState::multipleInstances, "More than one Cubase is running",
         "Quit the other instances of Cubase or Nuendo", "Several Cubase instances"},
        {ConnectionState::scriptNotInstalled, "The MIDI Remote script is not installed", "Install it from the setup",
         "Script not installed"},
        {ConnectionState::waitingForScript, "Waiting for the MIDI Remote script",
         "In Cubase: Studio \u203a MIDI Remote Manager \u203a Reload Scripts", "Waiting for script"},
        {ConnectionState::scriptOutdated, "The MIDI Remote script is out of date",
         "Regenerate it and reload the scripts in Cubase", "Script out of date"},
        {ConnectionState::notResponding, "Cubase is not responding", "Cubase may be busy or showing a dialog",
         "Not responding"},
        {ConnectionState::connected, "Connected", std::nullopt, "Connected"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.warning);
        EXPECT_EQ(SessionText::warning(row.state), row.warning);
        EXPECT_EQ(SessionText::warningHint(row.state), row.hint);
        EXPECT_EQ(SessionText::warningChip(row.state), row.chip);
    }
}

TEST(SessionText, PanelTitlesWithTheirTwoFlags) {
    using enum PanelAction;
    const struct {
        PanelAction action;
        const char* title;               // neither flag
        const char* titleWithBothFlags;  // favorite and chain
    } rows[] = {
        {runTimes, "Run N times\u2026", "Run N times\u2026"},
        {addAlias, "Add alias\u2026", "Add alias\u2026"},
        {copy, "Copy", "Copy"},
        {hide, "Hide", "Hide"},
        {favorite, "Add to favorites", "Remove from favorites"},
        {insertIntoSlot, "Insert into slot\u2026", "Choose first slot\u2026"},
        {processAudio, "Process selected audio", "Process selected audio"},
        {edit, "Edit in Settings", "Edit in Settings"},
        {slotEditor, "Open or close the editor", "Open or close the editor"},
        {slotBypass, "Bypass", "Bypass"},
        {slotOn, "Activate or deactivate", "Activate or deactivate"},
        {slotClear, "Remove", "Remove"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(SessionText::panelTitle(row.action, false, false), row.title);
        EXPECT_EQ(SessionText::panelTitle(row.action, true, true), row.titleWithBothFlags);
    }
    // Each flag counts for its own entry only.
    EXPECT_EQ(SessionText::panelTitle(favorite, false, true), "Add to favorites");
    EXPECT_EQ(SessionText::panelTitle(insertIntoSlot, true, false), "Insert into slot\u2026");
}

TEST(SessionText, SlashCommandsAreDescribedByTheirCommand) {
    const struct {
        SlashCommand command;
        const char* description;
    } rows[] = {
        {SlashCommand::pluginSlot(3), "Insert a plug-in into slot 3"},
        {SlashCommand::bypassSlot(12), "Bypass slot 12"},
        {SlashCommand::openSlotEditor(1), "Open the editor of slot 1"},
        {SlashCommand::removeSlot(0), "Remove the plug-in in slot 0"},
        {SlashCommand::repeatTimes(99), "Run 99 times"},
        {SlashCommand::repeatTimes(1), "Run 1 time"},
        {SlashCommand::app(AppAction::quit), "Quit Vexmoor"},
        {SlashCommand::category(), "Commands of a category"},
        {SlashCommand::plugins(), "Effect plug-ins"},
        {SlashCommand::instruments(), "Instruments"},
        {SlashCommand::slots(), "Slots of the selected track"},
        {SlashCommand::chains(), "Plug-in chains"},
        {SlashCommand::macros(), "Macros"},
        {SlashCommand::favorites(), "Favorites"},
        {SlashCommand::history(), "History"},
        {SlashCommand::top(), "Most used"},
        {SlashCommand::keyBinding(), "Commands with a shortcut"},
        {SlashCommand::freeKeys(), "Shortcuts no Cubase command uses"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.description);
        // The token plays no part once there is a command.
        EXPECT_EQ(SessionText::describe({.token = "/x", .command = row.command}), row.description);
    }
}

TEST(SessionText, ACommandStillWithoutItsNumberIsDescribedByItsLetter) {
    const struct {
        const char* token;
        const char* description;
    } rows[] = {
        {"/p<N>", "Insert a plug-in into slot N"},
        {"/b<N>", "Bypass slot N"},
        {";o<N>", "Open the editor of slot N"},
        {"/x<N>", "Remove the plug-in in slot N"},
        {"/r<N>", "Run N times"},
        {"/", ""},
        {"", ""},
        {"/z<N>", ""},
        {"/P<N>", ""},
        {"/p\u0301<N>", ""},  // p with a combining accent is another character
        {"\u00e9p<N>", "Insert a plug-in into slot N"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(SessionText::describe({.token = row.token, .takesArgument = true}), row.description);
    }
}

TEST(SessionText, ContextBarNames) {
    const std::pair<SelectionKind, std::optional<std::string>> selections[] = {
        {SelectionKind::unknown, std::nullopt},
        {SelectionKind::nothing, "Nothing selected"},
        {SelectionKind::audio, "Audio selected"},
        {SelectionKind::midi, "MIDI selected"},
        {SelectionKind::mixed, "Audio and MIDI selected"},
        {SelectionKind::other, "Other selection"},
    };
    for (const auto& [kind, name] : selections) EXPECT_EQ(SessionText::selection(kind), name);

    const std::pair<WindowKind, std::optional<std::string>> windows[] = {
        {WindowKind::unknown, std::nullopt},
        {WindowKind::project, std::nullopt},
        {WindowKind::other, std::nullopt},
        {WindowKind::keyEditor, "Key Editor"},
        {WindowKind::drumEditor, "Drum Editor"},
        {WindowKind::scoreEditor, "Score Editor"},
        {WindowKind::listEditor, "List Editor"},
        {WindowKind::sampleEditor, "Sample Editor"},
        {WindowKind::audioPartEditor, "Audio Part Editor"},
        {WindowKind::patternEditor, "Pattern Editor"},
        {WindowKind::mixConsole, "MixConsole"},
    };
    for (const auto& [kind, name] : windows) EXPECT_EQ(SessionText::window(kind), name);
}

TEST(SessionText, TextsAreLookedUpByTheirEnglishFormat) {
    const Localization::Bundle saved = Localization::bundle();
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->texts = {{"Bypass slot %d", "Slot %d umgehen"}, {"Bypass slot N", "Slot N umgehen"}};
    Localization::setBundle(bundle);
    EXPECT_EQ(SessionText::describe({.token = "/b3", .command = SlashCommand::bypassSlot(3)}), "Slot 3 umgehen");
    EXPECT_EQ(SessionText::describe({.token = "/b<N>", .takesArgument = true}), "Slot N umgehen");
    EXPECT_EQ(SessionText::panelTitle(PanelAction::copy, false, false), "Copy");
    Localization::setBundle(saved);
}

}  // namespace
}  // namespace vexmoor
