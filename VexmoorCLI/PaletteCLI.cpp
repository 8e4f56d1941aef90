/*
 * Runs one command line against the running app. It parses the words, connects to the app's
 * socket, sends a single request, prints the events and the answer through an OutputRenderer, and
 * returns the exit code. When nothing answers on the socket, find and generate fall back to
 * offline work on the data folder. If the app holds its lock but has no socket, only the read-only
 * offline find is allowed. run, perform and exchange are nested, and each turns whatever the inner
 * one lets through into a printed error and an exit code.
 */
#include "VexmoorCLI/PaletteCLI.hpp"

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/Log.hpp"
#include "VexmoorCLI/OfflineFind.hpp"
#include "VexmoorCLI/SystemLibraryFailure.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace vexmoor {

namespace {

// The pause between connection attempts while the app starts; startupWait bounds the total wait.
constexpr std::chrono::milliseconds startupPoll{100};

// The failure of a request one protocol line cannot hold, worded as the
// user's text being too long: the longest text argument is the one to
// shorten. Nothing when the request fits.
std::optional<CLIError> overlongRequest(const CLIRequest& request) {
    // The length counts the request as the framer encodes it, so escapes take their encoded size.
    const auto length = [](const CLIRequest& r) {
        return static_cast<std::int64_t>(CLILineFramer::makeEncoder().encode(r).size());
    };
    const std::int64_t whole = length(request);
    if (whole <= CLILineFramer::maxLineLength) return std::nullopt;
    const std::string* longest = nullptr;
    std::size_t longestSize = 0;
    // Finds the argument with the longest string value; on a tie the first one met wins, since
    // only a strictly longer value replaces it.
    for (const auto& [name, value] : request.args)
        if (const auto text = value.stringValue(); text && (!longest || text->size() > longestSize)) {
            longest = &name;
            longestSize = text->size();
        }
    // With no string argument to blame, only the generic too-long error with the limit is left.
    if (!longest) return CLIError::requestTooLong(CLILineFramer::maxLineLength);
    CLIRequest without = request;
    without.args[*longest] = JSONValue(std::string());
    // Example: if the whole line encodes to 5000 bytes and 200 remain with the text emptied, the
    // text costs 4800 and may take at most maxLineLength minus 200. Taking the max with 0 keeps
    // the allowance from going negative when the rest alone is too long.
    const std::int64_t rest = length(without);
    // Both as sent: a quote or a control character counts as its escape.
    return CLIErrorText::queryTooLong(whole - rest, std::max<std::int64_t>(CLILineFramer::maxLineLength - rest, 0));
}

// Any decoding exception becomes nothing, which callers report as invalid arguments.
template <class Args>
std::optional<Args> decodedArgs(const ParsedCommand& parsed) {
    try {
        return JSONValue(parsed.args).decode<Args>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Tells whether some process holds an flock on the file by matching its device and inode against
// /proc/locks, which writes them as hex major:minor and a decimal inode. A file that cannot be
// stat'ed, or a /proc/locks that cannot be read, counts as not held.
bool isFileLockHeld(const std::filesystem::path& lockFile) {
    struct stat info {};
    if (::stat(lockFile.c_str(), &info) != 0) return false;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4711 fd:01:123456 0 EOF"; a blocked
        // waiter's line starts with "->" and holds nothing.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, file;
        fields >> number >> kind;
        // Skips waiter lines and every lock kind other than FLOCK, so POSIX locks on the same file
        // are not seen.
        if (kind == "->" || kind != "FLOCK") continue;
        fields >> mode >> access >> pid >> file;
        if (file == device) return true;
    }
    return false;
}

// Each client error kind maps to a fixed code word, except a refusal, which passes on the app's
// own error code. "internal" is returned only for a kind no case matches.
std::pair<std::string, std::string> PaletteCLI::describe(const CLIClientError& error) {
    const auto code = [&]() -> std::string {
        switch (error.kind()) {
            case CLIClientError::Kind::invalidMessage: return "invalidMessage";
            case CLIClientError::Kind::socket: return "socket";
            case CLIClientError::Kind::appNotRunning: return "appNotRunning";
            case CLIClientError::Kind::timeout: return "timeout";
            case CLIClientError::Kind::disconnected: return "disconnected";
            case CLIClientError::Kind::refused: return error.as<CLIClientError::Refused>()->error.code().rawValue;
        }
        return "internal";
    };
    return {code(), ErrorText::describe(error)};
}

// There is no renderer before parsing, so help and parse errors go straight to the console. Help
// goes to standard output with exit ok. A usage error prints its message and hint, and any other
// exception is logged; both end with the usage exit code.
CLIExitCode PaletteCLI::run(std::span<const std::string> words) const {
    const SystemLibraryFailure::Route route(*console);
    try {
        const Invocation invocation = CommandLineParser::parse(words);
        if (const auto* help = std::get_if<Invocation::Help>(&invocation.value)) {
            console->clearProgressLine();
            console->writeOut(help->text + "\n");
            return CLIExitCode::ok;
        }
        return perform(std::get<ParsedCommand>(invocation.value));
    } catch (const UsageError& error) {
        console->clearProgressLine();
        console->writeErr(error.message() + "\n" + error.hint() + "\n");
        return CLIExitCode::usage;
    } catch (const std::exception& error) {
        Log("cli").error(std::string("words not parsed: ") + error.what());
        console->clearProgressLine();
        console->writeErr(ErrorText::describe(error) + "\n");
        return CLIExitCode::usage;
    }
}

CLIExitCode PaletteCLI::fail(OutputRenderer& output, const CLIError& error) const {
    output.failure(error.code().rawValue, error.message());
    return error.code().exitCode();
}

CLIExitCode PaletteCLI::perform(const ParsedCommand& parsed) const {
    OutputRenderer output(parsed, console, keyCharacter);
    const SystemLibraryFailure::Route route(output);
    try {
        return exchange(parsed, output);
    } catch (const std::exception& error) {
        // Whatever escaped is still the tool's failure, in words.
        if (!dynamic_cast<const CLIError*>(&error)) Log("cli").error(std::string("command failed: ") + error.what());
        return fail(output, ErrorText::cliError(error));
    }
}

CLIExitCode PaletteCLI::exchange(const ParsedCommand& parsed, OutputRenderer& output) const {
    const std::string socketPath = paths.socket().string();
    // This is false when no lock probe was supplied, which turns off both the startup wait and the
    // offline fallback for a running app.
    const auto holdsLock = [&] { return isAppHoldingLock && isAppHoldingLock(); };

    std::optional<CLIClient> client;
    const auto connect = [&] { client.emplace(socketPath, CLIClient::defaultTimeout); };
    try {
        try {
            // An error other than appNotRunning skips the wait and goes straight to the outer
            // handler.
            connect();
        } catch (const CLIClientError& error) {
            // A place the app refuses to serve from gets no socket however
            // long one waits.
            if (error.kind() != CLIClientError::Kind::appNotRunning || !holdsLock() || CLIServer::refusal(socketPath))
                throw;
            // The app has started but has not bound its socket yet.
            const auto deadline = std::chrono::steady_clock::now() + startupWait;
            // Retries every startupPoll until a connection is made, until some other error occurs,
            // or until startupWait has passed. The last error is then rethrown to the outer
            // handler.
            for (;;) {
                std::this_thread::sleep_for(startupPoll);
                try {
                    connect();
                    break;
                } catch (const CLIClientError& retry) {
                    if (retry.kind() != CLIClientError::Kind::appNotRunning ||
                        std::chrono::steady_clock::now() >= deadline)
                        throw;
                }
            }
        }
    } catch (const CLIClientError& error) {
        // When no app answers: if the lock is held, the app runs without a socket; if not, find
        // and generate run offline. Every other command falls through to the error below.
        if (error.kind() == CLIClientError::Kind::appNotRunning) {
            // Running all the same: nothing here may write what it owns.
            if (holdsLock()) return withoutSocket(parsed, output);
            if (parsed.command == CLICommand::find) return findOffline(parsed, output);
            if (parsed.command == CLICommand::generate) return generateOffline(parsed, output);
        }
        auto [code, message] = describe(error);
        // `status` is what one asks to learn why: it names where it looked.
        if (error.kind() == CLIClientError::Kind::appNotRunning && parsed.command == CLICommand::status)
            message = L("Vexmoor is not running (nothing answers on %@): open it and try again.", socketPath);
        output.failure(code, message);
        return error.exitCode();
    }

    const CLIHello& hello = client->hello();
    // When this tool knows no build of its own, the app's build is compared with itself. For a
    // mismatch, status and quit still go ahead with a warning on standard error, while every other
    // command fails with the appNotRunning exit code.
    if (!hello.matches(build.value_or(hello.build))) {
        const std::string message = L("The running app is another build (%@): restart it.", hello.build);
        if (parsed.command != CLICommand::status && parsed.command != CLICommand::quit) {
            output.failure("otherBuild", message);
            client->close();
            return CLIExitCode::appNotRunning;
        }
        console->clearProgressLine();
        console->writeErr(message + "\n");
    }

    std::optional<CLIClient::Duration> deadline;
    // Streaming commands get no deadline; every other command gets its own timeout.
    if (!parsed.streams) deadline = timeout(parsed.command);
    const CLIRequest request{.v = CLIProtocol::messageVersion,
                             .id = 1,
                             .cmd = std::string(toString(parsed.command)),
                             .args = parsed.args};
    // This is checked before sending, so an overlong request fails with a sentence about the
    // user's text instead of an error from the framing.
    if (const auto overlong = overlongRequest(request)) {
        client->close();
        return fail(output, *overlong);
    }
    CLIResponse response;
    try {
        // The third argument is true only for the run command; each event is printed as it
        // arrives.
        response = client->call(request, deadline, parsed.command == CLICommand::run,
                                [&](const JSONValue& event) { output.event(event); });
    } catch (const CLIClientError& error) {
        const auto [code, message] = describe(error);
        output.failure(code, message);
        client->close();
        return error.exitCode();
    }
    client->close();
    if (const CLIError* error = response.error()) return fail(output, *error);
    // generate's answer goes through generated, so that failed parts decide the exit code.
    if (parsed.command == CLICommand::generate) return generated(*response.result(), output);
    output.success(*response.result());
    return CLIExitCode::ok;
}

CLIExitCode PaletteCLI::withoutSocket(const ParsedCommand& parsed, OutputRenderer& output) const {
    const std::string socketPath = paths.socket().string();
    // The sentence explains the missing socket, using the refusal recorded at that path when there
    // is one.
    const std::string sentence = ErrorText::appWithoutControlSocket(CLIServer::refusal(socketPath), socketPath);
    // Offline find only reads the data folder.
    if (parsed.command == CLICommand::find) return findOffline(parsed, output, sentence);
    // The offline generator would write the catalog cache, the library, the
    // usage files and the engine's state beside the app that owns them.
    if (parsed.command == CLICommand::generate) {
        output.failure("noControlSocket",
                       sentence + " " +
                           L("vexmoor generate does not write the files of a running Vexmoor: use “%@” in its "
                             "palette, or quit Vexmoor and run vexmoor generate again.",
                             SearchIndexFactory::title(AppAction::regenerate)));
        return CLIExitCode::appNotRunning;
    }
    output.failure("noControlSocket", sentence);
    return CLIExitCode::appNotRunning;
}

CLIExitCode PaletteCLI::findOffline(const ParsedCommand& parsed, OutputRenderer& output,
                                    const std::optional<std::string>& appWithoutSocket) const {
    const auto args = decodedArgs<CLIFindArgs>(parsed);
    // Undecodable arguments fail as a usage error before the data folder is read.
    if (!args) return fail(output, CLIError(CLIErrorCode::usage, L("Invalid arguments for %@.", "find")));
    std::variant<CLIFindResult, OfflineFind::UnusableCache> found;
    try {
        found = OfflineFind::find(*args, paths, now());
    } catch (const CLIError& error) {
        // Errors the finder raises go out with their own code; anything else rises to perform.
        return fail(output, error);
    }
    if (const auto* unusable = std::get_if<OfflineFind::UnusableCache>(&found)) {
        const bool missing = *unusable == OfflineFind::UnusableCache::missing;
        // Not "not running": the app runs, only its socket is missing.
        if (appWithoutSocket)
            output.failure("noControlSocket", *appWithoutSocket + " " +
                                                  (missing ? CLIErrorText::noCatalogCacheEither()
                                                           : CLIErrorText::damagedCatalogCacheEither()));
        else
            output.failure("appNotRunning",
                           missing ? CLIErrorText::noCatalogCache() : CLIErrorText::damagedCatalogCache());
        // Both cases use the appNotRunning exit code; only the code word tells a socketless
        // running app (noControlSocket) from no app at all.
        return CLIExitCode::appNotRunning;
    }
    const JSONValue value = JSONValue::encoding(std::get<CLIFindResult>(found));
    if (!parsed.json) {
        console->clearProgressLine();
        // The notice goes to standard error in text mode only, so JSON output and the piped answer
        // carry nothing extra.
        console->writeErr(appWithoutSocket
                              ? *appWithoutSocket + "\n" + L("Ranked by text only, from the catalog cache.") + "\n"
                              : L("Vexmoor is not running: ranked by text only, from the catalog cache.") + "\n");
    }
    output.success(value);
    return CLIExitCode::ok;
}

CLIExitCode PaletteCLI::generateOffline(const ParsedCommand& parsed, OutputRenderer& output) const {
    const auto args = decodedArgs<CLIGenerateArgs>(parsed);
    if (!args) return fail(output, CLIError(CLIErrorCode::usage, L("Invalid arguments for %@.", "generate")));
    CLIGenerateResult result;
    try {
        // install counts as false when it is not given.
        result = generator.generate(args->install.value_or(false), now());
    } catch (const OfflineGenerator::Stopped& stopped) {
        // A stopped generation reports its code, its message and the sentences of parts that had
        // already failed.
        output.failure(stopped.code().rawValue, stopped.message(), stopped.failures());
        return stopped.code().exitCode();
    } catch (const std::exception& error) {
        if (!dynamic_cast<const CLIError*>(&error))
            Log("cli").error(std::string("offline generate failed: ") + error.what());
        return fail(output, ErrorText::cliError(error));
    }
    const JSONValue value = JSONValue::encoding(result);
    if (!parsed.json) {
        console->clearProgressLine();
        console->writeErr(L("Vexmoor is not running: generated here, without it.") + "\n");
    }
    return generated(value, output);
}

// Prints the whole result first, then collects the string entries of its "failures" array and
// skips anything else. Any failure is printed after the result and gives exit incomplete; with
// none the exit is ok.
CLIExitCode PaletteCLI::generated(const JSONValue& result, OutputRenderer& output) const {
    output.success(result);
    std::vector<std::string> failures;
    if (const JSONValue* listed = result["failures"]; listed && listed->arrayValue())
        for (const JSONValue& failure : *listed->arrayValue())
            if (auto text = failure.stringValue()) failures.push_back(std::move(*text));
    if (failures.empty()) return CLIExitCode::ok;
    output.failedParts(failures);
    return CLIExitCode::incomplete;
}

}  // namespace vexmoor
