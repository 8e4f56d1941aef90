#pragma once

#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/Model/JSONValue.hpp"
#include "VexmoorCLI/CommandHelp.hpp"

#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vexmoor {

// Everything needed to send one request and print its answer.
struct ParsedCommand {
    CLICommand command = CLICommand::find;
    JSONValue::Object args;  // the request's "args"
    bool json = false;       // --json
    bool streams = false;    // waited for without a deadline

    friend bool operator==(const ParsedCommand&, const ParsedCommand&) = default;
};

// A wrong command line: the message, then the hint (one or more lines),
// both for standard error.
class UsageError : public std::runtime_error {
public:
    UsageError(std::string message, std::string hint)
        : std::runtime_error(message), message_(std::move(message)), hint_(std::move(hint)) {}

    const std::string& message() const { return message_; }
    const std::string& hint() const { return hint_; }

private:
    std::string message_;
    std::string hint_;
};

// A help text for standard output, or a command.
struct Invocation {
    struct Help {
        std::string text;
        friend bool operator==(const Help&, const Help&) = default;
    };
    std::variant<Help, ParsedCommand> value;

    friend bool operator==(const Invocation&, const Invocation&) = default;
};

// The words after a command, sorted into positionals, option values and
// flags against the command's spec.
class ParsedWords {
public:
    // Nothing when help was asked for; the scan stops at the first problem,
    // so a bad option before "--help" is still an error. Throws UsageError.
    static std::optional<ParsedWords> scan(std::span<const std::string> words, CommandSpec spec);

    // The command's request; throws UsageError with the command's usage hint.
    ParsedCommand parsedCommand() const;

    const std::vector<std::string>& positionals() const { return positionals_; }

private:
    explicit ParsedWords(CommandSpec spec) : spec_(std::move(spec)) {}

    [[noreturn]] void fail(std::string message) const;
    std::string single() const;
    std::string text() const;
    void noPositionals() const;
    std::optional<std::int64_t> integer(const std::string& name, std::int64_t lower, std::int64_t upper) const;
    std::optional<double> number(const std::string& name, double lower, double upper) const;
    std::int64_t slotNumber(const std::string& text) const;
    bool flag(const std::string& name) const { return flags_.contains(name); }

    CommandSpec spec_;
    std::vector<std::string> positionals_;
    std::unordered_map<std::string, std::string> values_;
    std::set<std::string> flags_;
    bool json_ = false;
};

namespace CommandLineParser {

// The words without the program name. Throws UsageError.
Invocation parse(std::span<const std::string> words);

}  // namespace CommandLineParser

}  // namespace vexmoor
