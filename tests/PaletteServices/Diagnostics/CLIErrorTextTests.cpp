/*
 * Checks how CLIErrorText turns the program's errors into a code string and a sentence for the
 * command line. PaletteErrorCode values go through message() alone. EngineError, DiagnosticError
 * and AXReaderError values go through error(), which yields a CLIError with code(), message() and,
 * through the code, an exit code. Several different errors are expected to share one sentence, so
 * the two shared sentences are kept once at the top.
 */
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace vexmoor {
namespace {

// Expected for three inputs: DiagnosticError::notTrusted, EngineError::accessibilityNotGranted,
// and an AXReaderError whose failure kind is notTrusted.
const std::string trust = "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it.";
// Expected for DiagnosticError::menuBarUnavailable and for AXReaderError::menuBarUnavailable with
// the unknown and invalidElement kinds.
const std::string busy = "Cubase's menu bar could not be read: Cubase may be busy.";

// The table pairs each code with the exact sentence the CLI prints, so any change of wording in
// CLIErrorText must be made here too.
TEST(CLIErrorTextTest, TheSentenceOfEachCode) {
    const std::pair<PaletteErrorCode, std::string> rows[] = {
        {PaletteErrorCode::notConnected, "Vexmoor is not connected to its script in Cubase."},
        {PaletteErrorCode::scriptOutdated,
         "The script loaded in Cubase is outdated: reinstall it in Settings › Cubase and reload the scripts in MIDI "
         "Remote Manager."},
        {PaletteErrorCode::hashMismatch,
         "The script in Cubase was generated from another catalog: reload the scripts in MIDI Remote Manager."},
        {PaletteErrorCode::unknownId,
         "The script loaded in Cubase does not have this command yet: reload the scripts in MIDI Remote Manager."},
        {PaletteErrorCode::obsoleteOp, "The script refused a request of the old protocol."},
        {PaletteErrorCode::bindFailed, "Cubase could not bind this command."},
        {PaletteErrorCode::noTrack, "No track is selected in Cubase."},
        {PaletteErrorCode::trackChanged, "The selected track changed before the action ran."},
        {PaletteErrorCode::noInserts, "The selected track has no insert slots."},
        {PaletteErrorCode::noInstrumentSlot, "The selected track has no instrument slot."},
        {PaletteErrorCode::slotOccupied, "The slot is occupied: add --replace to replace its plug-in."},
        {PaletteErrorCode::noFreeSlot, "The selected track has no free insert slot."},
        {PaletteErrorCode::pluginRejected, "Cubase rejected the plug-in."},
        {PaletteErrorCode::pluginUnknown, "Cubase does not know this plug-in."},
        {PaletteErrorCode::apiUnavailable, "This version of Cubase does not offer what this action needs."},
        {PaletteErrorCode::queueFull, "The script's queue is full."},
        {PaletteErrorCode::timeout, "The script did not answer in time."},
        {PaletteErrorCode::cancelled, "Cancelled."},
        {PaletteErrorCode::cubaseQuit, "Cubase quit."},
        {PaletteErrorCode::multipleInstances, "More than one Cubase is running."},
        {PaletteErrorCode::catalogMissing, "There is no command catalog yet: open and quit Cubase once."},
        {PaletteErrorCode::documentsDenied,
         "Vexmoor may not write to Documents: check that the folder is yours and writable."},
        {PaletteErrorCode::portsBusy, "Another process uses the Vexmoor MIDI ports."},
    };
    // Every code once, in declaration order.
    ASSERT_EQ(std::size(rows), std::size(EnumTraits<PaletteErrorCode>::cases));
    // Comparing row i with the i-th declared case catches rows out of order, which the count check
    // alone lets through; toString in the failure names the code whose sentence differs.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].first, EnumTraits<PaletteErrorCode>::cases[i].value);
        EXPECT_EQ(CLIErrorText::message(rows[i].first), rows[i].second) << toString(rows[i].first);
    }
}

// The raw code need not match the error's name: pluginNotFound and notFound both give notFound,
// cubaseNotRunning gives notConnected, noCatalog gives catalogMissing and invalidSysEx gives
// usage. An absent message means the CLI reuses errorDescription() unchanged, while
// scriptGeneration("x") gets a prefix ending in ": x".
TEST(CLIErrorTextTest, EngineErrorsByCase) {
    const struct {
        EngineError error;
        std::string code;
        std::optional<std::string> message;  // absent: the error's own text
    } cases[] = {
        {EngineError::languageNotSupported("ja"), "unsupportedLanguage", std::nullopt},
        {EngineError::scriptGeneration("x"), "scriptGeneration", "The script could not be generated: x"},
        {EngineError::pluginNotFound("Comp"), "notFound", std::nullopt},
        {EngineError::tagInUse(9), "tagInUse", std::nullopt},
        {EngineError::scriptNotInstalledYet(), "scriptNotInstalled", std::nullopt},
        {EngineError::noCatalog(), "catalogMissing", std::nullopt},
        {EngineError::cubaseNotRunning(), "notConnected", std::nullopt},
        {EngineError::transportRunning(), "transportRunning", std::nullopt},
        {EngineError::transportUnknown(), "transportUnknown", std::nullopt},
        {EngineError::paletteVisible(), "paletteVisible", std::nullopt},
        {EngineError::accessibilityNotGranted(), "notTrusted", trust},
        {EngineError::templateMissing(), "templateMissing", "The script template is missing from the app bundle."},
        {EngineError::noInserts(), "noInserts", std::nullopt},
        {EngineError::invalidSysEx(), "usage", std::nullopt},
        {EngineError::notFound(), "notFound", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto error = CLIErrorText::error(c.error);
        // what() labels each failure with the error under test, since the cases carry no name.
        EXPECT_EQ(error.code().rawValue, c.code) << c.error.what();
        EXPECT_EQ(error.message(), c.message.value_or(c.error.errorDescription())) << c.error.what();
    }
    // The exit code follows the code, not the error's name: usage exits with CLIExitCode::usage,
    // while catalogMissing, which comes from noCatalog, exits with CLIExitCode::notFound.
    EXPECT_EQ(CLIErrorText::error(EngineError::invalidSysEx()).code().exitCode(), CLIExitCode::usage);
    EXPECT_EQ(CLIErrorText::error(EngineError::noCatalog()).code().exitCode(), CLIExitCode::notFound);
}

// Each row holds an already converted CLIError. AXReaderError::menuBarUnavailable is split by
// failure kind: notTrusted gives the notTrusted code and sentence, and the other kinds tried give
// menuBarUnavailable. A path prints as its titles joined by " > ", so an empty path leaves nothing
// between "item" and the period.
TEST(CLIErrorTextTest, DiagnosticAndMenuReaderErrors) {
    const struct {
        const char* name;
        CLIError error;
        std::string code;
        std::string message;
    } rows[] = {
        {"not trusted", CLIErrorText::error(DiagnosticError::notTrusted()), "notTrusted", trust},
        {"menu bar", CLIErrorText::error(DiagnosticError::menuBarUnavailable()), "menuBarUnavailable", busy},
        {"missing item", CLIErrorText::error(DiagnosticError::menuItemNotFound({"Edit", "Select", "All"})),
         "menuItemNotFound", "Cubase has no menu item Edit > Select > All."},
        {"missing item without a path", CLIErrorText::error(DiagnosticError::menuItemNotFound({})), "menuItemNotFound",
         "Cubase has no menu item ."},
        {"menu bar unreadable for want of trust",
         CLIErrorText::error(AXReaderError::menuBarUnavailable(AXFailureKind::notTrusted)), "notTrusted", trust},
        {"menu bar unreadable", CLIErrorText::error(AXReaderError::menuBarUnavailable(AXFailureKind::unknown)),
         "menuBarUnavailable", busy},
        {"menu bar element gone", CLIErrorText::error(AXReaderError::menuBarUnavailable(AXFailureKind::invalidElement)),
         "menuBarUnavailable", busy},
        {"target changed", CLIErrorText::error(AXReaderError::targetChanged()), "targetChanged",
         "Cubase changed while its menus were being read: try again."},
    };
    for (const auto& row : rows) {
        // SCOPED_TRACE attaches the row's name to both expectations below, which print no context
        // of their own.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.error.code().rawValue, row.code);
        EXPECT_EQ(row.error.message(), row.message);
    }
}

}  // namespace
}  // namespace vexmoor
