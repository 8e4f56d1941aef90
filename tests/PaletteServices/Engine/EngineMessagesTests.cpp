/*
 * Pins down the texts the engine shows for error codes and connection states, and the suggested
 * action attached to some of them. It first requires every error code to have a non-empty text of
 * its own, shared with no other code and not just the case name; then it compares chosen codes and
 * every connection state against exact text and action. Last, it shows that errors built through
 * the engine error type word themselves apart from the code messages.
 */
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteServices/Engine/EngineMessages.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexmoor {
namespace {

TEST(EngineMessagesTest, EveryCodeHasItsOwnMessage) {
    std::set<std::string> texts;
    // The case name serves only as a label for failures and as the text a message must not fall
    // back to.
    for (const auto& [code, name] : EnumTraits<PaletteErrorCode>::cases) {
        const auto message = EngineMessages::describe(code);
        EXPECT_FALSE(message.text.empty()) << name;
        EXPECT_NE(message.text, std::string(name)) << "fell back to the case name";
        texts.insert(message.text);
    }
    // The set can only be as large as the list of cases if no two codes share a text.
    EXPECT_EQ(texts.size(), std::size(EnumTraits<PaletteErrorCode>::cases));
}

TEST(EngineMessagesTest, CodesWithFixes) {
    // One settings action value is reused by every row that sends the user to the settings.
    const auto cubase = EngineFix::openSettings("cubase");
    const struct {
        PaletteErrorCode code;
        std::string text;
        std::optional<EngineFix> fix;
    } cases[] = {
        {PaletteErrorCode::scriptOutdated,
         "Cubase runs an older script. Reload the scripts in Studio › MIDI Remote Manager.", cubase},
        {PaletteErrorCode::hashMismatch,
         "The loaded script was generated from another catalog. Reload the MIDI Remote scripts.",
         EngineFix::openMIDIRemoteManager()},
        {PaletteErrorCode::unknownId, "Reload the MIDI Remote scripts to use it.", EngineFix::openMIDIRemoteManager()},
        // Linux has no privacy settings to send the user to: no fix.
        {PaletteErrorCode::documentsDenied,
         "Vexmoor cannot write to Documents. Check that the folder is yours and writable.", std::nullopt},
        {PaletteErrorCode::noInserts, "This track has no audio inserts.", std::nullopt},
        {PaletteErrorCode::slotOccupied, "The slot is occupied. Use Shift+Enter to replace its plug-in.", std::nullopt},
        {PaletteErrorCode::catalogMissing, "Open and quit Cubase once to create Key Commands.xml.", std::nullopt},
    };
    for (const auto& c : cases) {
        // The whole message is compared, so an action must match exactly and a row with none
        // requires the message to carry none.
        EXPECT_EQ(EngineMessages::describe(c.code), (EngineMessage{c.text, c.fix})) << toString(c.code);
    }
}

TEST(EngineMessagesTest, ConnectionStates) {
    const auto cubase = EngineFix::openSettings("cubase");
    const struct {
        ConnectionState state;
        EngineMessage message;
    } cases[] = {
        {ConnectionState::cubaseNotRunning, {"Cubase is not running.", std::nullopt}},
        {ConnectionState::multipleInstances,
         {"More than one Cubase or Nuendo is running. Quit all but one.", std::nullopt}},
        {ConnectionState::scriptNotInstalled, {"The MIDI Remote script is not installed.", EngineFix::installScript()}},
        {ConnectionState::waitingForScript,
         {"Cubase has not loaded the script. Reload the scripts in Studio › MIDI Remote Manager.", cubase}},
        {ConnectionState::scriptOutdated,
         {"Cubase runs an older script. Reload the scripts in Studio › MIDI Remote Manager.", cubase}},
        {ConnectionState::notResponding, {"The MIDI Remote script is not responding.", std::nullopt}},
        {ConnectionState::connected, {"Connected.", std::nullopt}},
    };
    // The table must list every connection state, so adding a state fails this test until its
    // message is added here.
    ASSERT_EQ(std::size(cases), std::size(EnumTraits<ConnectionState>::cases));
    for (const auto& c : cases) EXPECT_EQ(EngineMessages::describe(c.state), c.message) << toString(c.state);
    // The code and the state share one text.
    EXPECT_EQ(EngineMessages::describe(ConnectionState::multipleInstances),
              EngineMessages::describe(PaletteErrorCode::multipleInstances));
}

// An absent language shows as "?" in the sentence and a tag shows as its number; the noInserts
// engine error has its own wording, different from the code message of the same name.
TEST(EngineMessagesTest, EngineErrorTextsAreNotTheCodeTexts) {
    EXPECT_EQ(EngineError::languageNotSupported(std::nullopt).errorDescription(),
              "Cubase's language (?) is not supported yet.");
    EXPECT_EQ(EngineError::languageNotSupported("de").errorDescription(),
              "Cubase's language (de) is not supported yet.");
    EXPECT_EQ(EngineError::tagInUse(5).errorDescription(), "Tag 5 belongs to a request in flight. Use another tag.");
    EXPECT_NE(EngineError::noInserts().errorDescription(), EngineMessages::describe(PaletteErrorCode::noInserts).text);
}

}  // namespace
}  // namespace vexmoor
