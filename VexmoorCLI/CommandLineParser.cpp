/*
 * Turns the command-line words into an Invocation: either a help text or a ParsedCommand carrying
 * its arguments as a JSON object. parse picks the command from one word, or from two after a group
 * word. ParsedWords::scan then sorts the remaining words into positionals, flags and option
 * values, checked against that command's CommandSpec. parsedCommand reads these into the command's
 * argument record. Every problem throws UsageError with a message and a hint, while --help among
 * the options gives the command's help page instead.
 */
#include "VexmoorCLI/CommandLineParser.hpp"

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <charconv>
#include <cmath>

namespace vexmoor {

namespace {

// The hints after a usage error follow the user's language, unlike the
// help pages they point to.
std::string generalHint() { return L("Run “vexmoor --help” for the list of commands."); }

// Two lines: the localized usage with the synopsis, then a pointer to the command's own help page,
// where toString gives names such as "diag lag".
std::string commandHint(CLICommand command) {
    return L("Usage: %@", CommandSpec::of(command).synopsis) + "\n" +
           L("Run “vexmoor %@ --help” for more.", std::string(toString(command)));
}

// A decimal floating-point text, with an optional sign; whatever the
// locale, "." is the decimal point. "inf" and "nan" read too.
std::optional<double> decimalNumber(std::string_view text) {
    // std::from_chars takes no leading '+', so one is removed here. A second sign after it is
    // refused, so "+-1" is not read as -1.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    // Also catches a lone "+".
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be read, so "1.5x" fails. from_chars ignores the locale.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

template <class Args>
JSONValue::Object argsOf(const Args& args) {
    // Dereferences objectValue(), so this relies on the record encoding as a JSON object.
    return *JSONValue::encoding(args).objectValue();
}

// An unset flag gives no value rather than false.
std::optional<bool> flagMember(bool set) { return set ? std::optional(true) : std::nullopt; }

}  // namespace

// Takes the words after the command's own words and returns nullopt when --help or -h appears as
// an option.
std::optional<ParsedWords> ParsedWords::scan(std::span<const std::string> words, CommandSpec spec) {
    ParsedWords parsed(std::move(spec));
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A word that reads as a number ("-1", "-0.5", "-inf") and a lone "-" are positionals, and
        // after "--" every word is. So "find -3 --limit 5" gives the positional "-3".
        const bool isOption =
            !optionsEnded && word.starts_with('-') && word != "-" && !decimalNumber(word).has_value();
        if (!isOption) {
            parsed.positionals_.push_back(word);
            continue;
        }
        // "--" itself is not kept as a positional.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help" || word == "-h") return std::nullopt;
        // A single-dash word such as "-x" is unknown; fail throws, so the lines after it never run
        // for that word.
        if (!word.starts_with("--")) parsed.fail(L("Unknown option %@.", word));

        // Splits at the first '=': "--slot=3" gives name "slot" and value "3", and "--slot=" gives
        // an empty value.
        const std::string_view body = std::string_view(word).substr(2);
        const auto equals = body.find('=');
        const std::string name(body.substr(0, equals));
        std::optional<std::string> inlineValue;
        if (equals != std::string_view::npos) inlineValue = std::string(body.substr(equals + 1));

        // Every command takes --json, though no spec lists it.
        if (name == "json") {
            if (inlineValue) parsed.fail(L("%@ takes no value.", "--json"));
            parsed.json_ = true;
            continue;
        }
        const CommandSpec::Option* option = parsed.spec_.option(name);
        if (!option) parsed.fail(L("Unknown option %@.", "--" + name));
        // A repeated flag is harmless, since the set keeps it once.
        if (!option->value) {
            if (inlineValue) parsed.fail(L("%@ takes no value.", "--" + name));
            parsed.flags_.insert(name);
            continue;
        }
        if (!inlineValue) {
            // The next word whatever it looks like: "--slot -1" gives "-1".
            if (i + 1 >= words.size()) parsed.fail(L("%@ needs a value.", "--" + name));
            // Advancing i keeps that value word from being scanned again.
            inlineValue = words[++i];
        }
        // A later value replaces an earlier one: "--limit 3 --limit 5" keeps 5.
        parsed.values_[name] = std::move(*inlineValue);
    }
    return parsed;
}

// Always throws, never returns; every caller counts on code after a fail never running.
void ParsedWords::fail(std::string message) const { throw UsageError(std::move(message), commandHint(spec_.command)); }

// Exactly one positional is required.
std::string ParsedWords::single() const {
    if (positionals_.empty()) fail(L("Missing arguments."));
    if (positionals_.size() > 1) fail(L("Too many arguments."));
    return positionals_.front();
}

// Joins all positionals with single spaces and trims horizontal whitespace at both ends only. Text
// that is all blanks counts as missing.
std::string ParsedWords::text() const {
    const std::string all = joined(positionals_, " ");
    const std::string_view trimmed = unicode::trimmedHorizontalWhitespace(all);
    if (trimmed.empty()) fail(L("Missing arguments."));
    return std::string(trimmed);
}

void ParsedWords::noPositionals() const {
    if (!positionals_.empty()) fail(L("Too many arguments."));
}

// A missing option gives nullopt, so the record keeps no value. The range is inclusive, and "+5"
// reads as 5.
std::optional<std::int64_t> ParsedWords::integer(const std::string& name, std::int64_t lower,
                                                 std::int64_t upper) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    const auto value = parseDecimalInteger(found->second, PlusSign::accepted);
    if (!value) fail(L("%@ takes a whole number, not “%@”.", "--" + name, found->second));
    if (*value < lower || *value > upper) fail(L("%@ must be between %ld and %ld.", "--" + name, lower, upper));
    return value;
}

// The negated test also refuses NaN, since every comparison with NaN is false. "inf" parses but
// fails the bound. The message prints the bounds cut to whole numbers.
std::optional<double> ParsedWords::number(const std::string& name, double lower, double upper) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    const auto value = decimalNumber(found->second);
    if (!value) fail(L("%@ takes a number, not “%@”.", "--" + name, found->second));
    if (!(*value >= lower && *value <= upper)) {
        fail(L("%@ must be between %ld and %ld.", "--" + name, static_cast<std::int64_t>(lower),
               static_cast<std::int64_t>(upper)));
    }
    return value;
}

// 0 is allowed; it is the instrument slot in the help text. Negative numbers and non-numbers are
// refused.
std::int64_t ParsedWords::slotNumber(const std::string& text) const {
    const auto value = parseDecimalInteger(text, PlusSign::accepted);
    if (!value || *value < 0) fail(L("“%@” is not a slot number.", text));
    return *value;
}

// Each case checks the positionals its command needs and reads only its own options; scan has
// already refused options outside the spec.
ParsedCommand ParsedWords::parsedCommand() const {
    ParsedCommand parsed{.command = spec_.command, .json = json_};
    switch (spec_.command) {
        case CLICommand::find: {
            const auto range = CLIFindArgs::limitRange;
            // text() runs in the initializer, before the --limit check, so missing text is
            // reported first.
            CLIFindArgs args{.text = text()};
            args.limit = integer("limit", range.lower, range.upper);
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::run: {
            CLIRunArgs args{.target = text()};
            args.times = integer("times", CLIRunArgs::timesRange.lower, CLIRunArgs::timesRange.upper);
            args.best = flagMember(flag("best"));
            // Set from the arguments here; the isStreaming check below can only turn it on, never
            // off.
            parsed.streams = args.isStreaming();
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::pluginInsert: {
            CLIPluginInsertArgs args;
            // The slot is read with slotNumber rather than integer, so no upper bound applies. The
            // --replace check comes before the plugin name is read.
            if (const auto slot = values_.find("slot"); slot != values_.end()) {
                args.slot = slotNumber(slot->second);
            } else if (flag("replace")) {
                fail(L("--replace needs --slot."));
            }
            args.replace = flagMember(flag("replace"));
            args.plugin = text();
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::pluginClear:
            parsed.args = argsOf(CLIPluginClearArgs{.slot = slotNumber(single())});
            break;
        case CLICommand::macroRun:
            parsed.args = argsOf(CLIMacroRunArgs{.name = text()});
            break;
        case CLICommand::ctx:
            noPositionals();
            parsed.args = argsOf(CLIContextArgs{.slots = flagMember(flag("slots"))});
            break;
        case CLICommand::generate:
            noPositionals();
            parsed.args = argsOf(CLIGenerateArgs{.install = flagMember(flag("install"))});
            break;
        case CLICommand::show: {
            CLIShowArgs args;
            // Optional and untrimmed, unlike text(); with no positionals the text stays unset.
            if (!positionals_.empty()) args.text = joined(positionals_, " ");
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::diagLag: {
            noPositionals();
            CLILagArgs args;
            // Read as doubles, so fractional seconds and thresholds are accepted.
            args.seconds = number("seconds", CLILagArgs::secondsRange.lower, CLILagArgs::secondsRange.upper);
            args.thresholdMs =
                number("threshold", CLILagArgs::thresholdRange.lower, CLILagArgs::thresholdRange.upper);
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::diagSnap:
            parsed.args = argsOf(CLISnapArgs{.name = text()});
            break;
        case CLICommand::diagDiff:
            // Exactly two names, in the order before then after.
            if (positionals_.size() < 2) fail(L("Missing arguments."));
            if (positionals_.size() > 2) fail(L("Too many arguments."));
            parsed.args = argsOf(CLIDiffArgs{.before = positionals_[0], .after = positionals_[1]});
            break;
        case CLICommand::diagRaw: {
            if (positionals_.empty()) fail(L("Missing arguments."));
            // All positionals are handed to parseHex together.
            const auto bytes = CLIRawArgs::parseHex(positionals_);
            if (!bytes) fail(L("Give the bytes in hex, e.g. F0 7D 03 F7."));
            CLIRawArgs args{.bytes = *bytes, .force = flagMember(flag("force"))};
            args.waitMs = integer("wait", CLIRawArgs::waitRange.lower, CLIRawArgs::waitRange.upper);
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::diagBurst: {
            CLIBurstArgs args{.target = text()};
            args.count = integer("count", CLIBurstArgs::countRange.lower, CLIBurstArgs::countRange.upper);
            args.intervalMs =
                integer("interval", CLIBurstArgs::intervalRange.lower, CLIBurstArgs::intervalRange.upper);
            args.best = flagMember(flag("best"));
            parsed.args = argsOf(args);
            break;
        }
        case CLICommand::diagInspect:
            parsed.args = argsOf(CLIInspectArgs{.slot = slotNumber(single())});
            break;
        case CLICommand::diagCanPerform:
            // Each positional stays a separate target rather than being joined.
            if (positionals_.empty()) fail(L("Missing arguments."));
            parsed.args = argsOf(CLICanPerformArgs{.targets = positionals_});
            break;
        // These take no arguments, so parsed.args keeps its default and any positional is refused.
        case CLICommand::status:
        case CLICommand::settings:
        case CLICommand::quit:
        case CLICommand::diagPing:
        case CLICommand::diagSelection:
        case CLICommand::diagAX:
        case CLICommand::diagMenuMap:
        case CLICommand::diagStats:
            noPositionals();
            break;
    }
    // Streams for a streaming command whatever its arguments; otherwise the value set by run
    // stays.
    if (isStreaming(spec_.command)) parsed.streams = true;
    return parsed;
}

namespace CommandLineParser {

namespace {

// The words after "help" are joined, so "help diag lag" finds "diag lag". A single group word
// gives that group's list; anything else throws.
std::string helpTopic(std::span<const std::string> words) {
    if (words.empty()) return CommandHelp::general();
    const std::string topic = joined(words, " ");
    if (const auto command = fromString<CLICommand>(topic)) return CommandHelp::command(*command);
    if (words.size() == 1 && CommandHelp::isGroupWord(words[0])) return CommandHelp::group(words[0]);
    throw UsageError(L("Unknown command “%@”.", topic), generalHint());
}

}  // namespace

Invocation parse(std::span<const std::string> words) {
    if (words.empty()) throw UsageError(L("Missing command."), generalHint());
    const std::string& first = words[0];
    // "help" is recognized only as the first word; later on it is an ordinary word.
    if (first == "--help" || first == "-h" || first == "help") return {Invocation::Help{helpTopic(words.subspan(1))}};

    std::optional<CLICommand> command;
    std::size_t used = 1;
    if (CommandHelp::isGroupWord(first)) {
        // A group word alone fails with the group's command list as the hint.
        if (words.size() == 1) throw UsageError(L("Missing subcommand."), CommandHelp::group(first));
        if (words[1] == "--help" || words[1] == "-h") return {Invocation::Help{CommandHelp::group(first)}};
        const std::string commandWords = first + " " + words[1];
        command = fromString<CLICommand>(commandWords);
        if (!command) throw UsageError(L("Unknown command “%@”.", commandWords), CommandHelp::group(first));
        used = 2;
    } else {
        command = fromString<CLICommand>(first);
        // A group's sub-command never stands alone: "insert" is no command.
        if (!command || toString(*command).find(' ') != std::string_view::npos)
            throw UsageError(L("Unknown command “%@”.", first), generalHint());
    }
    const auto scanned = ParsedWords::scan(words.subspan(used), CommandSpec::of(*command));
    // nullopt means --help or -h appeared among the options.
    if (!scanned) return {Invocation::Help{CommandHelp::command(*command)}};
    return {scanned->parsedCommand()};
}

}  // namespace CommandLineParser

}  // namespace vexmoor
