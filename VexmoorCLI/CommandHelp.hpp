#pragma once

#include "PaletteCore/CLI/CLICommands.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// The one table of the tool's commands: the usage line, summary and options
// of each. The parser takes its option names from here and the help texts
// are built from it, so the two never disagree. Texts are looked up in the
// current language each time a spec is made; option names stay English.
struct CommandSpec {
    struct Option {
        std::string name;                  // without the leading "--"
        std::optional<std::string> value;  // the value's placeholder; none for a flag
        std::string help;

        friend bool operator==(const Option&, const Option&) = default;
    };

    CLICommand command = CLICommand::find;
    std::string synopsis;
    std::string summary;
    std::vector<Option> options;

    static CommandSpec of(CLICommand command);

    // The option of that name, or nullptr.
    const Option* option(std::string_view name) const;

    friend bool operator==(const CommandSpec&, const CommandSpec&) = default;
};

// Every help text: lines joined with "\n", no final line end. The help is
// English; the hints after a usage error are the parser's. Where the
// desktop offers no Accessibility, the commands that need it say they do
// not run there; the forms without `offersAccessibility` ask this desktop.
namespace CommandHelp {

// The words that start a two-word command, in this order.
inline constexpr std::string_view groupWords[] = {"plugin", "macro", "diag"};
bool isGroupWord(std::string_view word);

std::string command(CLICommand command);
std::string group(std::string_view word);
std::string general();

std::string command(CLICommand command, bool offersAccessibility);
std::string group(std::string_view word, bool offersAccessibility);
std::string general(bool offersAccessibility);

}  // namespace CommandHelp

}  // namespace vexmoor
