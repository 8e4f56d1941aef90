/*
 * Turns any exception the app or the vexmoor command meets into one localized sentence, or into a
 * CLIError for the command-line protocol. describe tests the known error types in a fixed order
 * with dynamic_cast and hands each to a helper that picks the sentence. The exception_ptr
 * overloads rethrow to reach the same paths, and anything unmatched gets the generic text that
 * points at the system log. The reason helpers give clauses that larger sentences embed, and
 * logged pairs the shown text with an error line in the log.
 */
#include "PaletteServices/Engine/ErrorText.hpp"

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/Profile.hpp"
#include "PaletteCore/Persistence/StorageErrorText.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/Engine/EngineMessages.hpp"
#include "PaletteServices/Engine/ExecutionPlan.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "PaletteServices/IPC/CLIClientError.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/LoginItem.hpp"

#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>

namespace vexmoor::ErrorText {
namespace {

// The last resort for any error with no sentence of its own; the details are in the log only if a
// caller logged them.
std::string unexpected() { return L("Vexmoor ran into an unexpected problem. The details are in the system log."); }

// Each alternative of the error's variant gets its own sentence naming the source file.
std::string catalogText(const CatalogError& error) {
    return std::visit(
        Overloaded{
            [](const CatalogError::MalformedXML& c) {
                // The parser counts lines from 1; 0 says it knew none.
                if (c.line > 0) return L("Cubase's file “%@” is damaged at line %ld.", c.source, c.line);
                return L("Cubase's file “%@” is damaged.", c.source);
            },
            [](const CatalogError::UnexpectedRoot& c) {
                return L("Cubase's file “%@” does not hold what Vexmoor expects in it.", c.source);
            },
            [](const CatalogError::CatalogTooLarge& c) {
                // Both counts are shown, e.g. "(120 needed, at most 100)".
                return L("Cubase has more commands than Vexmoor can number (%ld needed, at most %ld).", c.needed,
                         c.limit);
            },
        },
        error.value());
}

// Three inconsistency kinds share one sentence; a kind outside the enum's cases skips the switch
// and gets the generic text.
std::string generationText(const ScriptGenerator::Failure& failure) {
    using Kind = ScriptGenerator::Failure::Kind;
    switch (failure.kind()) {
        case Kind::catalogTooLarge: return L("Cubase has more commands than one script can hold.");
        case Kind::negativeCommandID:
        case Kind::duplicateCommandID:
        case Kind::invalidCatalogHash:
            return L("The command catalog is inconsistent, so no script can be made from it.");
        case Kind::templateMismatch:
            return L("The script template does not fit this version of Vexmoor: reinstall Vexmoor.");
    }
    return unexpected();
}

// The words for the part of a profile a decoding error is in, from the
// first step of its path: the document that part becomes.
std::optional<std::string> profilePart(const DecodingError& error) {
    const std::string& path = error.codingPath();
    const std::string first = path.substr(0, path.find_first_of(".["));
    if (first == "settings") return StorageErrorText::document("settings.json");
    if (first == "library") return StorageErrorText::document("library.json");
    if (first == "macros") return StorageErrorText::document("macros.json");
    if (first == "chains") return StorageErrorText::document("chains.json");
    if (first == "usageEvents") return StorageErrorText::document("usage-events.jsonl");
    return std::nullopt;
}

// Checked in this order: a file that is not a profile at all, then a damaged part that can be
// named, then any other damage.
std::string decodingText(const DecodingError& error) {
    if (Profile::isNotAProfile(error)) return L("The file is not a Vexmoor profile.");
    if (const auto part = profilePart(error)) return L("The profile is damaged: Vexmoor cannot read %@ in it.", *part);
    return L("Vexmoor cannot read the file: its contents are damaged.");
}

// Statuses without their own sentence show their raw number, so a log or report can still tell
// them apart.
std::string hotKeyText(const HotKeyError& error) {
    switch (error.status()) {
        case HotKeyError::combinationTakenStatus:
            return L("Another app already uses this shortcut, so it does not work.");
        case HotKeyError::invalidHotKeyStatus:
            return L("This keyboard has no key for this shortcut, so it does not work.");
        case HotKeyError::noDisplayStatus: return L("Shortcuts do not work without a connection to the display.");
        default: return L("macOS refused this shortcut (error %ld).", static_cast<std::int64_t>(error.status()));
    }
}

// A busy-ports failure uses the exact text the engine shows for its portsBusy code; every other
// kind embeds reason's clause.
std::string midiText(const MIDITransportError& error) {
    if (error.kind() == MIDITransportError::Kind::portsBusy)
        return EngineMessages::describe(PaletteErrorCode::portsBusy).text;
    return L("Vexmoor could not create its MIDI ports: %@.", reason(error));
}

std::string cliErrorText(const CLIError& error) {
    // A code alone carries its raw value as its message.
    const auto code = error.code().paletteErrorCode();
    // Such a bare code with a palette meaning is replaced by its localized sentence; a code
    // without one, or an error with its own message, keeps the message as sent.
    if (code && error.message() == error.code().rawValue) return CLIErrorText::message(*code);
    return error.message();
}

// Each failure of the vexmoor command's client has its own sentence; a refusal by the app goes on
// to cliErrorText unless it is the connection limit.
std::string clientText(const CLIClientError& error) {
    return std::visit(
        Overloaded{
            [](const CLIClientError::InvalidMessage& c) {
                return L("Vexmoor sent something this vexmoor does not understand: %@", c.reason);
            },
            [](const CLIClientError::Socket& c) { return L("Could not reach Vexmoor: %@", reason(c.error)); },
            [](const CLIClientError::AppNotRunning&) { return L("Vexmoor is not running: open it and try again."); },
            [](const CLIClientError::Timeout&) { return L("Vexmoor did not answer in time."); },
            [](const CLIClientError::Disconnected&) { return L("Vexmoor closed the connection before answering."); },
            [](const CLIClientError::Refused& c) {
                if (c.error.code() == CLIErrorCode::tooManyConnections)
                    return L("Vexmoor is serving too many connections: try again in a moment.");
                return cliErrorText(c.error);
            },
        },
        error.value());
}

}  // namespace

// The order of the tests matters: dynamic_cast matches base classes too, so a type deriving from
// two listed ones gets the earlier branch. StorageErrorText::describe sees only what the protocol
// and engine branches left. System errors of other categories and unknown types fall to the
// generic sentence.
std::string describe(const std::exception& error) {
    if (const auto* e = dynamic_cast<const CLIError*>(&error)) return cliErrorText(*e);
    if (const auto* e = dynamic_cast<const PlanFailure*>(&error)) return e->text();
    if (const auto* e = dynamic_cast<const PaletteError*>(&error)) return EngineMessages::describe(e->code()).text;
    if (const auto* e = dynamic_cast<const EngineError*>(&error)) return e->errorDescription();
    if (auto storage = StorageErrorText::describe(error)) return std::move(*storage);
    if (const auto* e = dynamic_cast<const CatalogError*>(&error)) return catalogText(*e);
    if (const auto* e = dynamic_cast<const ScriptGenerator::Failure*>(&error)) return generationText(*e);
    if (const auto* e = dynamic_cast<const DecodingError*>(&error)) return decodingText(*e);
    if (dynamic_cast<const EncodingError*>(&error))
        return L("Vexmoor could not write this: it holds a number that has no written form.");
    if (dynamic_cast<const LoginItemError*>(&error))
        return L("Vexmoor cannot open at login: the path of its program holds a character a login entry cannot "
                 "carry. Install Vexmoor in a folder with a plain name.");
    if (const auto* e = dynamic_cast<const MIDITransportError*>(&error)) return midiText(*e);
    if (const auto* e = dynamic_cast<const HotKeyError*>(&error)) return hotKeyText(*e);
    if (const auto* e = dynamic_cast<const CLIClientError*>(&error)) return clientText(*e);
    if (const auto* e = dynamic_cast<const CLISocketError*>(&error))
        return L("The control socket of Vexmoor is not available: %@.", reason(*e));
    if (const auto* e = dynamic_cast<const DiagnosticError*>(&error)) return CLIErrorText::error(*e).message();
    if (const auto* e = dynamic_cast<const AXReaderError*>(&error)) return CLIErrorText::error(*e).message();
    if (dynamic_cast<const SearchIndexError*>(&error))
        return L("The catalog holds more than the palette can search.");
    if (dynamic_cast<const TaskCancelled*>(&error)) return EngineMessages::describe(PaletteErrorCode::cancelled).text;
    // Only the generic and system categories hold errno values on POSIX; other categories fall
    // through.
    if (const auto* e = dynamic_cast<const std::system_error*>(&error);
        e && (e->code().category() == std::generic_category() || e->code().category() == std::system_category()))
        return L("Vexmoor could not do this: %@.", StorageErrorText::reason(e->code().value()));
    // Running out of memory is phrased as the errno ENOMEM would be.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return L("Vexmoor could not do this: %@.", StorageErrorText::reason(ENOMEM));
    return unexpected();
}

// A non-std exception cannot be inspected, so it gets the generic sentence.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return unexpected();
    }
}

// Logs the exception's own what() text, not the localized sentence the user sees, so the log keeps
// the technical detail.
void logShown(const std::exception& error, const Log& log) {
    log.error(std::string("failure shown: ") + error.what());
}

std::string logged(const std::exception& error, const Log& log) {
    logShown(error, log);
    return describe(error);
}

// Each failure is already a full sentence, so they are joined with a single space.
std::string failedParts(const std::vector<std::string>& failures) { return joined(failures, " "); }

// Names the file in the sentence. An error that is not a decoding error reads as describe gives
// it. A decoding error names the damaged part only when the file is a profile with a known part,
// and otherwise the file is called no profile, also when the path's first step is unknown.
std::string profileImport(const std::exception& error, const std::filesystem::path& file) {
    const auto* decoding = dynamic_cast<const DecodingError*>(&error);
    if (!decoding) return describe(error);
    const std::string name = file.filename().string();
    if (const auto part = profilePart(*decoding); part && !Profile::isNotAProfile(*decoding))
        return L("The profile “%@” is damaged: Vexmoor cannot read %@ in it.", name, *part);
    return L("“%@” is not a Vexmoor profile.", name);
}

std::string reason(const MIDITransportError& error) {
    return std::visit(
        Overloaded{
            [](const MIDITransportError::CoreMIDI& c) {
                // On Linux a failed call reports its errno, made negative;
                // a status beyond the kernel's errno range is the service's own.
                constexpr std::int32_t maxErrno = 4095;
                // E.g. status -13 reads as errno 13's reason, while -5000 or any positive status
                // gives the generic refusal.
                if (c.status < 0 && c.status >= -maxErrno) return StorageErrorText::reason(-c.status);
                return L("the system's MIDI service refused them");
            },
            [](const MIDITransportError::PortsBusy&) { return L("another process uses them"); },
            [](const MIDITransportError::Closed&) { return L("they are closed"); },
        },
        error.value());
}

std::string reason(const CLISocketError& error) {
    return std::visit(
        Overloaded{
            [](const CLISocketError::PathTooLong&) { return L("the path of its socket is too long"); },
            [](const CLISocketError::InsecureDirectory& c) {
                using Reason = CLISocketError::InsecureDirectory::Reason;
                switch (c.reason) {
                    case Reason::symbolicLink: return L("the folder of its socket, “%@”, is a symbolic link", c.path);
                    case Reason::otherOwner:
                        return L("the folder of its socket, “%@”, belongs to another user", c.path);
                    // Breaks to the shared sentence below, which also covers a reason outside the
                    // enum.
                    case Reason::notADirectory: break;
                }
                return L("the folder of its socket, “%@”, is not a folder", c.path);
            },
            [](const CLISocketError::Posix& c) {
                // The server binds over nothing but a socket nobody answers on.
                if (c.operation == "bind" && c.errorNumber == EADDRINUSE)
                    return L("a file that is no socket stands at the path of its socket");
                return StorageErrorText::reason(c.errorNumber);
            },
            [](const CLISocketError::AlreadyRunning&) { return L("another Vexmoor already answers on its socket"); },
            [](const CLISocketError::InvalidPath&) { return L("the path of its socket is not valid"); },
            [](const CLISocketError::ForeignPeer&) {
                return L("the program answering on its socket belongs to another user");
            },
        },
        error.value());
}

// For when the app could not serve its socket: socket errors and errno-category system errors name
// their reason, and any other error points at the log.
std::string unservedControlSocket(const std::exception& error) {
    if (const auto* e = dynamic_cast<const CLISocketError*>(&error))
        return L("The vexmoor command cannot reach Vexmoor: %@.", reason(*e));
    if (const auto* e = dynamic_cast<const std::system_error*>(&error);
        e && (e->code().category() == std::generic_category() || e->code().category() == std::system_category()))
        return L("The vexmoor command cannot reach Vexmoor: %@.", StorageErrorText::reason(e->code().value()));
    return L("The vexmoor command cannot reach Vexmoor. The details are in the system log.");
}

// With a known socket error the reason is stated; without one, only the socket's path is, and the
// log command is offered either way.
std::string appWithoutControlSocket(const std::optional<CLISocketError>& why, const std::filesystem::path& socket) {
    if (why)
        return L("Vexmoor is running without its control socket: %@. Run “%@” for its log.", reason(*why),
                 systemLogReader);
    return L(
        "Vexmoor is running, but nothing answers on its control socket (%@). Run “%@” for its log, which says why.",
        socket.string(), systemLogReader);
}

// Keeps a protocol code wherever the error has one. A CLIError keeps its code with its text
// localized as above, and palette, diagnostic, engine and accessibility errors map to their codes.
// A cancellation maps to the cancelled code, and everything else is internalError with describe's
// sentence.
CLIError cliError(const std::exception& error) {
    if (const auto* e = dynamic_cast<const CLIError*>(&error)) return CLIError(e->code(), cliErrorText(*e));
    if (const auto* e = dynamic_cast<const PaletteError*>(&error))
        return CLIError(CLIErrorCode(e->code()), CLIErrorText::message(e->code()));
    if (const auto* e = dynamic_cast<const DiagnosticError*>(&error)) return CLIErrorText::error(*e);
    if (const auto* e = dynamic_cast<const EngineError*>(&error)) return CLIErrorText::error(*e);
    if (const auto* e = dynamic_cast<const AXReaderError*>(&error)) return CLIErrorText::error(*e);
    if (dynamic_cast<const TaskCancelled*>(&error))
        return CLIError(CLIErrorCode(PaletteErrorCode::cancelled), CLIErrorText::message(PaletteErrorCode::cancelled));
    return CLIError(CLIErrorCode::internalError, describe(error));
}

// Non-std exceptions become internalError with the generic sentence.
CLIError cliError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return cliError(e);
    } catch (...) {
        return CLIError(CLIErrorCode::internalError, unexpected());
    }
}

}  // namespace vexmoor::ErrorText
