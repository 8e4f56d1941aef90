#pragma once

#include "PaletteCore/CLI/CLIError.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class CLISocketError;
class Log;
class MIDITransportError;

// The one place that turns any failure into what a user reads in a toast,
// a banner, the setup window or the tool's output: one sentence through
// `L` that names what the user knows (the document or Cubase file by name,
// the line where it helps, "the disk is full"). A temporary file, an
// errno or an error's own case form never reaches it: they stay in what(),
// for the log. Surfaces with their own texts for the shared error codes
// (the settings window, the command line) word those first.
namespace ErrorText {

// An error of no known kind reads as an unexpected problem whose details
// are in the log.
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);

// Writes the error's own form to `log`: for the places that show a
// failure, so the log keeps what the sentence leaves out.
void logShown(const std::exception& error, const Log& log);
// describe(), after logShown().
std::string logged(const std::exception& error, const Log& log);

// The parts of a job that failed (each already a sentence), as one text
// for a toast, a banner or a note.
std::string failedParts(const std::vector<std::string>& failures);

// A profile that could not be imported from `file`: content that is no
// profile names the file.
std::string profileImport(const std::exception& error, const std::filesystem::path& file);

// Words that follow a colon ("Could not create the MIDI ports: …").
std::string reason(const MIDITransportError& error);
std::string reason(const CLISocketError& error);

// The control socket that the app could not serve, for its toast and its
// standard error: the vexmoor command cannot reach the app, and why.
std::string unservedControlSocket(const std::exception& error);
// For the tool, when the app holds its data folder but nothing answers on
// its control socket at `socket`: that it runs without it, why when the
// socket's place shows it (`why`), and how to read its log.
std::string appWithoutControlSocket(const std::optional<CLISocketError>& why, const std::filesystem::path& socket);

// The tool's error for any failure: a CLIError as it is; the shared error
// codes, engine, diagnostics and menu-reader errors as CLIErrorText words
// them; anything else "internal" with describe()'s sentence.
CLIError cliError(const std::exception& error);
CLIError cliError(const std::exception_ptr& error);

}  // namespace ErrorText

}  // namespace vexmoor
