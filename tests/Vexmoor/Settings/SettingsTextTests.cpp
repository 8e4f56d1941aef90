/*
 * Checks the exact English sentence that SettingsText gives for every error code, connection
 * state, catalog state and shortcut scope, each case compared with a literal string. Sentences
 * that several codes or states share are held in named constants, so a shared text is written once
 * and must match wherever it appears. The error-code and connection tables are checked against
 * allCases, so an enum value added without a text fails here. The last test puts a translation
 * bundle in place to show that lookups use the English sentence as the key, then puts the earlier
 * bundle back.
 */
#include "Vexmoor/Settings/SettingsText.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vexmoor {
namespace {

// Most of these sentences belong to more than one case below: an error code and a connection
// state, two error codes, or an error code and a catalog state give the same text.
const std::string notConnected = "Vexmoor is not connected to the MIDI Remote script.";
const std::string scriptOutdated = "Cubase runs an older script: reload scripts in MIDI Remote Manager.";
const std::string hashMismatch = "The script in Cubase does not match the current catalog. Reinstall the script.";
const std::string multipleInstances = "More than one Cubase or Nuendo is running: quit all but one.";
const std::string catalogMissing = "Key Commands.xml does not exist yet: open and quit Cubase once to create it.";

// unknownId must read exactly as hashMismatch, and obsoleteOp exactly as scriptOutdated; changing
// one sentence in SettingsText without the other fails this table.
TEST(SettingsTextTest, EveryErrorCodeHasItsText) {
    struct Case {
        PaletteErrorCode code;
        std::string text;
    } cases[] = {
        {PaletteErrorCode::notConnected, notConnected},
        {PaletteErrorCode::scriptOutdated, scriptOutdated},
        {PaletteErrorCode::hashMismatch, hashMismatch},
        {PaletteErrorCode::unknownId, hashMismatch},
        {PaletteErrorCode::obsoleteOp, scriptOutdated},
        {PaletteErrorCode::bindFailed, "Cubase refused to bind that command to the script."},
        {PaletteErrorCode::noTrack, "Select a track in Cubase first."},
        {PaletteErrorCode::trackChanged, "The selected track changed before it could run."},
        {PaletteErrorCode::noInserts, "The selected track has no insert slots."},
        {PaletteErrorCode::noInstrumentSlot, "The selected track has no instrument slot."},
        {PaletteErrorCode::slotOccupied, "That slot is already in use."},
        {PaletteErrorCode::noFreeSlot, "There is no free insert slot on the selected track."},
        {PaletteErrorCode::pluginRejected, "Cubase did not load the plug-in."},
        {PaletteErrorCode::pluginUnknown, "Cubase does not know that plug-in."},
        {PaletteErrorCode::apiUnavailable, "This version of Cubase does not offer that to MIDI Remote."},
        {PaletteErrorCode::queueFull, "Too many things are waiting to run in Cubase. Try again in a moment."},
        {PaletteErrorCode::timeout, "Cubase did not answer in time."},
        {PaletteErrorCode::cancelled, "Cancelled."},
        {PaletteErrorCode::cubaseQuit, "Cubase quit."},
        {PaletteErrorCode::multipleInstances, multipleInstances},
        {PaletteErrorCode::catalogMissing, catalogMissing},
        {PaletteErrorCode::documentsDenied,
         "Vexmoor cannot write to the Documents folder. Check that the folder is yours and writable."},
        {PaletteErrorCode::portsBusy, "Another process uses the Vexmoor ports, such as the test bench daemon."},
    };
    // The table covers every code, so a new code cannot go without a text.
    ASSERT_EQ(std::size(cases), allCases<PaletteErrorCode>().size());
    // The code's name is streamed with each failure, so a mismatch in the loop says which code
    // gave the wrong text.
    for (const Case& c : cases) EXPECT_EQ(SettingsText::error(c.code), c.text) << toString(c.code);
}

// multipleInstances and scriptOutdated must match the error codes of the same name word for word,
// through the shared constants.
TEST(SettingsTextTest, EveryConnectionStateHasItsText) {
    struct Case {
        ConnectionState state;
        std::string text;
    } cases[] = {
        {ConnectionState::cubaseNotRunning, "Cubase is not running."},
        {ConnectionState::multipleInstances, multipleInstances},
        {ConnectionState::scriptNotInstalled, "The MIDI Remote script is not installed."},
        {ConnectionState::waitingForScript, "Waiting for Cubase to load the MIDI Remote script."},
        {ConnectionState::scriptOutdated, scriptOutdated},
        {ConnectionState::notResponding, "The MIDI Remote script is not responding."},
        {ConnectionState::connected, "Connected to Cubase."},
    };
    // Same guard as for error codes: a new ConnectionState without a row here makes the sizes
    // differ and stops the test.
    ASSERT_EQ(std::size(cases), allCases<ConnectionState>().size());
    for (const Case& c : cases) EXPECT_EQ(SettingsText::connection(c.state), c.text) << toString(c.state);
}

// Not checked against allCases, because failed carries a message; two failed states with different
// messages stand for that case instead.
TEST(SettingsTextTest, EveryCatalogStateHasItsTextWhateverTheFailureReason) {
    // One fixed sentence for every failure: the parser's message, whether detailed or empty, never
    // appears in it.
    const std::string failed = "Key Commands.xml could not be read; the last good catalog stays in use.";
    struct Case {
        CatalogStatus::State state;
        std::string text;
    } cases[] = {
        {CatalogStatus::State::loading(), "Reading the catalog…"},
        {CatalogStatus::State::ok(), "The catalog is up to date."},
        {CatalogStatus::State::missing(), catalogMissing},
        {CatalogStatus::State::failed("line 3: unexpected end of file"), failed},
        {CatalogStatus::State::failed(""), failed},
    };
    // The failure message is streamed so the two failed rows can be told apart in the output.
    for (const Case& c : cases) EXPECT_EQ(SettingsText::catalog(c.state), c.text) << c.state.failureMessage;
}

// The setup window's shortcut page and the Quick Actions tab say when the
// shortcuts work as the General tab's setting has it.
TEST(SettingsTextTest, TheShortcutTextsFollowTheirScope) {
    // Each scope gives two sentences, one for the palette's shortcut page and one for the Quick
    // Actions tab, so both are checked per row.
    struct Case {
        Settings::HotkeyScope scope;
        std::string palette;
        std::string quickActions;
    } cases[] = {
        {Settings::HotkeyScope::frontmost, "The palette opens with this shortcut while Cubase is in front.",
         "Each shortcut opens the palette with some text, such as “/p ”, or runs an item directly, with Cubase in "
         "front."},
        {Settings::HotkeyScope::running, "The palette opens with this shortcut while Cubase is running.",
         "Each shortcut opens the palette with some text, such as “/p ”, or runs an item directly, while Cubase is "
         "running."},
    };
    // SCOPED_TRACE labels both expectations of a row with the scope's name, since either may fail
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.scope));
        EXPECT_EQ(SettingsText::paletteShortcutScope(c.scope), c.palette);
        EXPECT_EQ(SettingsText::quickActionsScope(c.scope), c.quickActions);
    }
}

// The bundle is global state, so this test must leave it as it found it for the tests that follow.
TEST(SettingsTextTest, TextsAreTranslatedByTheirEnglishKey) {
    // A copy of the process-wide bundle, restored at the end.
    const Localization::Bundle before = Localization::bundle();
    auto spanish = std::make_shared<TranslationBundle>();
    // The key is the English sentence itself; no code or state name is involved.
    spanish->texts.emplace(hashMismatch, "El script de Cubase no coincide con el catálogo actual.");
    spanish->texts.emplace("Connected to Cubase.", "Conectado a Cubase.");
    // From here every SettingsText call looks its sentence up in this bundle before falling back.
    Localization::setBundle(spanish);
    // Codes sharing a text share its translation too.
    EXPECT_EQ(SettingsText::error(PaletteErrorCode::unknownId), "El script de Cubase no coincide con el catálogo actual.");
    // A connection-state text goes through the same lookup as the error texts.
    EXPECT_EQ(SettingsText::connection(ConnectionState::connected), "Conectado a Cubase.");
    // Untranslated texts fall back to English.
    EXPECT_EQ(SettingsText::error(PaletteErrorCode::cubaseQuit), "Cubase quit.");
    // EXPECT_EQ does not leave the test on failure, so this restore still runs when an expectation
    // above fails.
    Localization::setBundle(before);
}

}  // namespace
}  // namespace vexmoor
