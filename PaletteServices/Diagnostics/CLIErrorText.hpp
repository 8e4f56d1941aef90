#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"

#include <cstdint>
#include <string>

// The one place that words the failures of the layers below the control
// requests for the command-line user: a code the tool turns into its exit
// status and one sentence. The app's handlers and the tool's offline
// generator both report through it. The wording is the key of its
// translations: keep it exactly, "System Settings ›" and all.
namespace vexmoor::CLIErrorText {

// The command-line sentence of an error code; it may name the tool's
// options ("--replace"), unlike the palette's texts of the same codes.
std::string message(PaletteErrorCode code);

// A code chosen by the case and the error's own text (the Accessibility
// case gets the sentence below).
CLIError error(const EngineError& error);
CLIError error(const DiagnosticError& error);
// A menu bar unreadable for want of trust reports "notTrusted".
CLIError error(const AXReaderError& error);

// A request the tool does not send, as one line cannot hold it: the user's
// text, `bytes` long as it would be sent, and the most of it that fits.
CLIError queryTooLong(std::int64_t bytes, std::int64_t limit);

// Why offline `find` has nothing to search: no catalog cache at all, or
// the newest one cannot be read or decoded.
std::string noCatalogCache();
std::string damagedCatalogCache();
// The same, said after the sentence that Vexmoor runs without its socket.
std::string noCatalogCacheEither();
std::string damagedCatalogCacheEither();

}  // namespace vexmoor::CLIErrorText
