// The words a user gives `vexmoor`, any bytes: the parser answers with a
// help text, a usage error with its message and hint, or a command whose
// arguments the app reads into the command's record without a refusal of
// its range checks. Nothing else may escape, and the same words always
// give the same answer.
//
// Input: the words, separated by NUL bytes (a word cannot hold one).

#include "FuzzSupport.hpp"

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "VexmoorCLI/CommandLineParser.hpp"

#include <string>
#include <vector>

using namespace vexmoor;

namespace {

constexpr std::size_t maxWords = 16;

template <class T>
T decoded(const ParsedCommand& command) {
    try {
        return JSONValue(command.args).decode<T>();
    } catch (const std::exception&) {
        fuzz::require(false, "the app reads the arguments the tool sends");
    }
    std::abort();
}

template <class T>
void within(const std::optional<T>& value, ClosedRange<T> range, const char* property) {
    if (value) fuzz::require(range.contains(*value), property);
}

// What the router checks of each command's arguments holds already.
void requireReadable(const ParsedCommand& command) {
    switch (command.command) {
        case CLICommand::find:
            within(decoded<CLIFindArgs>(command).limit, CLIFindArgs::limitRange, "--limit within 1...500");
            break;
        case CLICommand::run:
            within(decoded<CLIRunArgs>(command).times, CLIRunArgs::timesRange, "--times within 1...99");
            break;
        case CLICommand::pluginInsert: decoded<CLIPluginInsertArgs>(command); break;
        case CLICommand::pluginClear: decoded<CLIPluginClearArgs>(command); break;
        case CLICommand::macroRun: decoded<CLIMacroRunArgs>(command); break;
        case CLICommand::ctx: decoded<CLIContextArgs>(command); break;
        case CLICommand::generate: decoded<CLIGenerateArgs>(command); break;
        case CLICommand::show: decoded<CLIShowArgs>(command); break;
        case CLICommand::diagLag: {
            const auto args = decoded<CLILagArgs>(command);
            within(args.seconds, CLILagArgs::secondsRange, "--seconds within 1...600");
            within(args.thresholdMs, CLILagArgs::thresholdRange, "--threshold within 1...2000");
            break;
        }
        case CLICommand::diagSnap: decoded<CLISnapArgs>(command); break;
        case CLICommand::diagDiff: decoded<CLIDiffArgs>(command); break;
        case CLICommand::diagRaw: {
            const auto args = decoded<CLIRawArgs>(command);
            fuzz::require(!args.bytes.empty(), "a raw frame has bytes");
            within(args.waitMs, CLIRawArgs::waitRange, "--wait within 0...5000");
            break;
        }
        case CLICommand::diagBurst: {
            const auto args = decoded<CLIBurstArgs>(command);
            within(args.count, CLIBurstArgs::countRange, "--count within 1...1000");
            within(args.intervalMs, CLIBurstArgs::intervalRange, "--interval within 0...10000");
            break;
        }
        case CLICommand::diagInspect: decoded<CLIInspectArgs>(command); break;
        case CLICommand::diagCanPerform: decoded<CLICanPerformArgs>(command); break;
        default: break;
    }
}

// The answer in a form that compares: the help, the usage error, or the
// command.
std::variant<Invocation, std::pair<std::string, std::string>> answer(const std::vector<std::string>& words) {
    try {
        return CommandLineParser::parse(words);
    } catch (const UsageError& error) {
        return std::pair(error.message(), error.hint());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string_view input = fuzz::text(data, size);
    while (!input.empty() && words.size() < maxWords) {
        const std::string_view word = input.substr(0, input.find('\0'));
        words.emplace_back(word);
        input.remove_prefix(std::min(input.size(), word.size() + 1));
    }

    const auto first = answer(words);
    fuzz::require(answer(words) == first, "the same words give the same answer");
    if (const auto* usage = std::get_if<1>(&first)) {
        fuzz::require(!usage->first.empty() && !usage->second.empty(), "a usage error says what and how");
        return 0;
    }
    const Invocation& invocation = std::get<0>(first);
    if (const auto* help = std::get_if<Invocation::Help>(&invocation.value)) {
        fuzz::require(!help->text.empty(), "help says something");
        return 0;
    }
    const auto& command = std::get<ParsedCommand>(invocation.value);
    requireReadable(command);
    // The request has a JSON form; whether it fits one line is the client's
    // to say.
    (void)CLILineFramer::makeEncoder().encode(
        CLIRequest{.id = 1, .cmd = std::string(toString(command.command)), .args = command.args});
    return 0;
}
