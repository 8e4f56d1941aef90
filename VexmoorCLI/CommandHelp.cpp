/*
 * Builds the tool's help from one table. CommandSpec::of fills each command's synopsis, summary
 * and options with looked-up text. The CommandHelp functions lay these out as a command's page, a
 * group's list or the general list. Each layout gathers lines in a vector and joins them with
 * newlines at the end. The layouts take whether the desktop offers Accessibility; the forms
 * without that argument ask AccessibilityPermission. The lists walk EnumTraits<CLICommand>::cases,
 * so commands appear in that order.
 */
#include "VexmoorCLI/CommandHelp.hpp"

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"

#include <algorithm>

namespace vexmoor {

namespace {

// Printed as the default in the --threshold help; nothing in this file applies it.
constexpr std::int64_t lagThresholdDefault = 50;

// An option that takes a value; `value` is the placeholder printed after the name, as in "--limit
// n".
CommandSpec::Option valued(std::string name, std::string value, std::string help) {
    return {std::move(name), std::move(value), std::move(help)};
}

// An option with no value: the parser puts it in its flag set and refuses "--name=…" for it.
CommandSpec::Option flag(std::string name, std::string help) { return {std::move(name), std::nullopt, std::move(help)}; }

// Shared by run and diag burst so both --best lines read the same.
std::string runBestHelp() { return L("Run the best match when nothing matches exactly."); }

// Puts no line end after the last line; an empty vector gives an empty string, and {"a", "", "b"}
// gives "a\n\nb".
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// The last line of both the group list and the general list.
std::string commandListHint() { return L("Run “vexmoor <command> --help” for what a command does."); }

// Whether the help says the command cannot run on this desktop.
bool cannotRun(CLICommand command, bool offersAccessibility) {
    // True only when Accessibility is missing and the command needs it; with Accessibility
    // offered, nothing is ever marked.
    return !offersAccessibility && needsAccessibility(command);
}

// The lines listing the commands whose names start with `prefix`, each
// that cannot run here marked, and the mark's meaning once after them when
// one is.
struct CommandList {
    // Each line is already indented by two spaces and holds the command's synopsis.
    std::vector<std::string> lines;
    // Set only when at least one line was marked, so the note never appears for an unmarked list.
    std::optional<std::string> markNote;
};

// An empty prefix takes every case; "plugin " takes "plugin insert" and "plugin clear". A whole
// CommandSpec is built per entry just for its synopsis.
CommandList commandList(bool offersAccessibility, std::string_view prefix) {
    CommandList list;
    bool marked = false;
    for (const auto& entry : EnumTraits<CLICommand>::cases) {
        if (!entry.name.starts_with(prefix)) continue;
        std::string line = "  " + CommandSpec::of(entry.value).synopsis;
        if (cannotRun(entry.value, offersAccessibility)) {
            line += "  " + L("(not on Linux)");
            marked = true;
        }
        list.lines.push_back(std::move(line));
    }
    // Added once, however many lines carry the mark.
    if (marked)
        list.markNote =
            L("Commands marked “not on Linux” need Accessibility access to Cubase, which Linux does not offer.");
    return list;
}

// Not looked up: the usage hint after an error says "Usage: …" in the
// user's language, while the help pages stay English throughout.
std::string usageLine(const std::string& synopsis) { return "Usage: " + synopsis; }

}  // namespace

// A linear search by exact name, given without "--"; the first match wins. The parser treats
// nullptr as an unknown option. "json" is never in this list, so the parser handles it before
// calling here.
const CommandSpec::Option* CommandSpec::option(std::string_view name) const {
    const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// Every text is looked up again on each call, so a spec follows the current language. Commands
// without options leave `options` empty, and their help page lists only --json.
CommandSpec CommandSpec::of(CLICommand command) {
    CommandSpec spec{.command = command};
    switch (command) {
        case CLICommand::find: {
            // The range and default come from CLIFindArgs, the same constants the parser checks
            // against, so the help cannot state other bounds.
            const auto limits = CLIFindArgs::limitRange;
            spec.synopsis = L("vexmoor find <text> [--limit n]");
            spec.summary = L(
                "Lists what the palette shows for the text. The text may also start with /c, /p, /i, /ch or /m, or "
                "be /kb and a key combination. Without the app it ranks the catalog cache by text only.");
            spec.options = {valued("limit", "n",
                                   L("Show at most n results (%ld–%ld, %ld by default).", limits.lower, limits.upper,
                                     CLIFindArgs::defaultLimit))};
            break;
        }
        // Both --times and --best belong to run; the parser reads --times as an integer within
        // timesRange.
        case CLICommand::run:
            spec.synopsis = L("vexmoor run <Category/Name | id | text> [--times n] [--best]");
            spec.summary = L(
                "Runs a command, plug-in, macro or chain. Only an exact match runs (Category/Name, title or alias); "
                "otherwise it lists 5 candidates and exits with 2.");
            spec.options = {
                valued("times", "n",
                       L("Run it n times in a row (%ld–%ld).", CLIRunArgs::timesRange.lower,
                         CLIRunArgs::timesRange.upper)),
                flag("best", runBestHelp()),
            };
            break;
        // The parser refuses --replace unless --slot is also given, as this help says.
        case CLICommand::pluginInsert:
            spec.synopsis = L("vexmoor plugin insert <name | uid> [--slot n] [--replace]");
            spec.summary = L("Inserts a plug-in on the selected track, where the settings say unless --slot is given.");
            spec.options = {
                valued("slot", "n",
                       L("Insert into slot n if it is empty. 0 is the instrument slot, 1 the first insert.")),
                flag("replace", L("With --slot, replace the plug-in in the slot.")),
            };
            break;
        // The slot is the one positional; the parser accepts 0 and any positive whole number.
        case CLICommand::pluginClear:
            spec.synopsis = L("vexmoor plugin clear <slot>");
            spec.summary = L("Removes the plug-in in a slot of the selected track.");
            break;
        case CLICommand::macroRun:
            spec.synopsis = L("vexmoor macro run <name>");
            spec.summary = L("Runs one of your macros, by name or id, and shows each step.");
            break;
        case CLICommand::ctx:
            spec.synopsis = L("vexmoor ctx [--slots]");
            spec.summary =
                L("Shows what Vexmoor knows about Cubase now: track, slots, transport, selection and window.");
            spec.options = {flag("slots", L("Ask the script for the selected track's slots first."))};
            break;
        case CLICommand::status:
            spec.synopsis = L("vexmoor status");
            spec.summary = L("Shows the connection, the versions, the catalog fingerprint and the state indicators.");
            break;
        case CLICommand::generate:
            spec.synopsis = L("vexmoor generate [--install]");
            spec.summary = L(
                "Rebuilds the catalog and the script: in the app when it is running, here otherwise. A part of the "
                "work that fails is said, and the exit status is then 7.");
            spec.options = {flag("install", L("Also install the script in Cubase's MIDI Remote folder."))};
            break;
        case CLICommand::settings:
            spec.synopsis = L("vexmoor settings");
            spec.summary = L("Opens the settings.");
            break;
        case CLICommand::show:
            spec.synopsis = L("vexmoor show [text]");
            spec.summary = L("Opens the palette, with the text typed in.");
            break;
        case CLICommand::quit:
            spec.synopsis = L("vexmoor quit");
            spec.summary = L("Quits Vexmoor.");
            break;
        case CLICommand::diagPing:
            spec.synopsis = L("vexmoor diag ping");
            spec.summary = L("Pings the script in Cubase and shows what it reports, with the round trip time.");
            break;
        // The bounds and default are cast to std::int64_t for the %ld placeholders, so any
        // fraction in them is cut off in the text.
        case CLICommand::diagLag: {
            const auto seconds = CLILagArgs::secondsRange;
            spec.synopsis = L("vexmoor diag lag [--seconds n] [--threshold ms]");
            spec.summary =
                L("Times how fast Cubase's interface answers while you change tracks, and counts the stalls.");
            spec.options = {
                valued("seconds", "n",
                       L("Measure for n seconds (%ld–%ld, %ld by default).", static_cast<std::int64_t>(seconds.lower),
                         static_cast<std::int64_t>(seconds.upper),
                         static_cast<std::int64_t>(CLILagArgs::defaultSeconds))),
                valued("threshold", "ms",
                       L("Count reads of ms milliseconds or more as stalls (%ld by default).", lagThresholdDefault)),
            };
            break;
        }
        case CLICommand::diagSelection:
            spec.synopsis = L("vexmoor diag selection");
            spec.summary = L("Reads the menu items that tell what is selected in Cubase, and how long that takes.");
            break;
        case CLICommand::diagSnap:
            spec.synopsis = L("vexmoor diag snap <name>");
            spec.summary =
                L("Saves the state of every Cubase menu item under a name, to compare with vexmoor diag diff.");
            break;
        case CLICommand::diagDiff:
            spec.synopsis = L("vexmoor diag diff <before> <after>");
            spec.summary = L("Lists the menu items whose state changed between two snapshots.");
            break;
        case CLICommand::diagAX:
            spec.synopsis = L("vexmoor diag ax");
            spec.summary = L(
                "Shows whether Vexmoor has the Accessibility permission, the signature the permission is tied to, "
                "and Cubase's windows.");
            break;
        // Only diag raw offers --force; the wait bounds and default come from CLIRawArgs.
        case CLICommand::diagRaw:
            spec.synopsis = L("vexmoor diag raw <hex bytes> [--force] [--wait ms]");
            spec.summary = L("Sends a SysEx frame to the script as it is and shows the messages that come back.");
            spec.options = {
                flag("force", L("Also send frames that are neither a ping nor a v2 op.")),
                valued("wait", "ms",
                       L("Collect replies for ms milliseconds (%ld–%ld, %ld by default).", CLIRawArgs::waitRange.lower,
                         CLIRawArgs::waitRange.upper, CLIRawArgs::defaultWaitMs)),
            };
            break;
        // Shares runBestHelp with run; count and interval bounds come from CLIBurstArgs.
        case CLICommand::diagBurst:
            spec.synopsis = L("vexmoor diag burst <command> [--count n] [--interval ms] [--best]");
            spec.summary = L("Runs a command many times without waiting for each run, to test the script under load.");
            spec.options = {
                valued("count", "n",
                       L("Run it n times (%ld–%ld, %ld by default).", CLIBurstArgs::countRange.lower,
                         CLIBurstArgs::countRange.upper, CLIBurstArgs::defaultCount)),
                valued("interval", "ms",
                       L("Wait ms milliseconds between runs (%ld–%ld, %ld by default).",
                         CLIBurstArgs::intervalRange.lower, CLIBurstArgs::intervalRange.upper,
                         CLIBurstArgs::defaultIntervalMs)),
                flag("best", runBestHelp()),
            };
            break;
        case CLICommand::diagMenuMap:
            spec.synopsis = L("vexmoor diag menumap");
            spec.summary = L("Rebuilds the map from commands to Cubase menu items.");
            break;
        case CLICommand::diagStats:
            spec.synopsis = L("vexmoor diag stats");
            spec.summary = L("Shows the app's timings and memory against their budgets.");
            break;
        case CLICommand::diagInspect:
            spec.synopsis = L("vexmoor diag inspect <slot>");
            spec.summary = L("Shows the DirectAccess tree of a slot of the selected track.");
            break;
        // The "…" says one or more targets; the parser keeps each word as its own target.
        case CLICommand::diagCanPerform:
            spec.synopsis = L("vexmoor diag canperform <Category/Name | id>…");
            spec.summary = L("Asks Cubase whether each command can run now.");
            break;
    }
    return spec;
}

namespace CommandHelp {

// An exact match only: "Plugin" or "plugins" is not a group word.
bool isGroupWord(std::string_view word) {
    return std::find(std::begin(groupWords), std::end(groupWords), word) != std::end(groupWords);
}

// Qualified because the parameter named `command` hides the function of that name inside this
// body.
std::string command(CLICommand command) { return CommandHelp::command(command, AccessibilityPermission::isOffered()); }

// Asks the desktop once per call and passes the answer on.
std::string group(std::string_view word) { return group(word, AccessibilityPermission::isOffered()); }

// Asks the desktop once per call and passes the answer on.
std::string general() { return general(AccessibilityPermission::isOffered()); }

std::string command(CLICommand command, bool offersAccessibility) {
    const CommandSpec spec = CommandSpec::of(command);
    // A copy, so --json can be added last on every page without touching the spec, which the
    // parser also uses.
    std::vector<CommandSpec::Option> options = spec.options;
    options.push_back({"json", std::nullopt, L("Print JSON instead of text.")});

    std::vector<std::string> labels;
    // The longest label, counted in characters rather than bytes, so a non-ASCII placeholder still
    // aligns the help column.
    std::size_t width = 0;
    for (const auto& option : options) {
        std::string label = "--" + option.name;
        if (option.value) label += " " + *option.value;
        width = std::max(width, unicode::characterCount(label));
        labels.push_back(std::move(label));
    }
    // Usage line, a blank line, then the summary.
    std::vector<std::string> lines{usageLine(spec.synopsis), "", spec.summary};
    // The note sits right under the summary, before the options.
    if (cannotRun(command, offersAccessibility))
        lines.push_back(L("Not on Linux: it needs Accessibility access to Cubase, which Linux does not offer."));
    // Every page has an Options section, since --json is always in the list.
    lines.insert(lines.end(), {"", L("Options:")});
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Never negative, as width is the maximum label length. Example: "--limit n" is 9 and
        // "--json" 6, so --json gets 3 spaces and then the 2 before its help.
        const std::size_t padding = width - unicode::characterCount(labels[i]);
        lines.push_back("  " + labels[i] + std::string(padding, ' ') + "  " + options[i].help);
    }
    return joinedLines(lines);
}

std::string group(std::string_view word, bool offersAccessibility) {
    // The trailing space keeps the match to whole words, so "plugin" finds "plugin insert" but no
    // name that merely starts with those letters.
    const std::string prefix = std::string(word) + " ";
    const CommandList list = commandList(offersAccessibility, prefix);
    std::vector<std::string> lines{usageLine(L("vexmoor %@ <command> [options]", word)), "", L("Commands:")};
    lines.insert(lines.end(), list.lines.begin(), list.lines.end());
    // A blank line always follows the commands, then the note when any command is marked, then the
    // hint.
    lines.push_back("");
    if (list.markNote) lines.push_back(*list.markNote);
    lines.push_back(commandListHint());
    return joinedLines(lines);
}

std::string general(bool offersAccessibility) {
    // An empty prefix lists every command, those of the groups included.
    const CommandList list = commandList(offersAccessibility, "");
    std::vector<std::string> lines{usageLine(L("vexmoor <command> [options]")), "", L("Commands:")};
    lines.insert(lines.end(), list.lines.begin(), list.lines.end());
    lines.push_back("");
    if (list.markNote) lines.push_back(*list.markNote);
    // Said once here because the general list shows no options.
    lines.push_back(L("Every command takes --json to print JSON instead of text."));
    lines.push_back(commandListHint());
    lines.push_back("");
    // The exit codes 0 to 7, in one localized line.
    lines.push_back(
        L("Exit status: 0 done, 1 wrong usage or the tool could not run, 2 not found or ambiguous, 3 the app is not "
          "running, 4 not connected to Cubase, 5 timed out or too busy, 6 refused by the script, 7 done only in part "
          "(each part that failed is said)."));
    return joinedLines(lines);
}

}  // namespace CommandHelp

}  // namespace vexmoor
