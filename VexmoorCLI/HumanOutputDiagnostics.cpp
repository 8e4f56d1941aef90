/*
 * Formats the results of the diagnostic commands, plus the events streamed by diag lag and diag
 * burst, as lines of localized text. Each function takes one decoded record and builds its lines
 * with L and plural; oneDecimal and orUnknown turn absent values into "?". The window and burstRun
 * helpers are also used inside the larger formatters. Events come back as EventLine values, and
 * only the lag progress updates take the kind that a terminal rewrites in place.
 */
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "VexmoorCLI/ByteCountText.hpp"
#include "VexmoorCLI/Console.hpp"
#include "VexmoorCLI/HumanOutput.hpp"
#include "VexmoorCLI/HumanOutputParts.hpp"

#include <algorithm>
#include <cstdio>

namespace vexmoor::HumanOutput {

namespace {

using parts::separator;

// A number to one decimal in the user's locale, or "?".
std::string oneDecimal(const std::optional<double>& value) {
    // An absent statistic prints "?" instead of a number, so a series without that percentile
    // still fills its slot.
    if (!value) return "?";
    const FormatArgument argument(*value);
    // formatText is given the locale's decimal separator, so 12.34 prints as "12.3", or as "12,3"
    // in a locale that uses a comma.
    return formatText("%.1f", {&argument, 1}, Localization::decimalSeparator()).text;
}

using parts::decimal;

// An absent string prints "?"; an empty string that is present is printed as it is.
std::string orUnknown(const std::optional<std::string>& text) { return text ? *text : "?"; }

}  // namespace

std::vector<std::string> ping(const CLIPingResult& result) {
    std::vector<std::string> lines;
    // The round trip goes straight into the %.1f placeholder; oneDecimal is not used here because
    // the value is never absent.
    lines.push_back(L("Pong in %.1f ms.", result.roundTripMs));
    // An unknown count ("?") takes the plural.
    const std::int64_t commands = result.commands.value_or(0);
    const std::int64_t slots = result.insertSlots.value_or(0);
    lines.push_back(L("Script: proto %@ · rev %@ · %@ (highest id %@) · %@", decimal(result.proto),
                      decimal(result.scriptRev),
                      L(plural(commands, "%@ command", "%@ commands"), decimal(result.commands)), decimal(result.maxId),
                      L(plural(slots, "%@ insert slot", "%@ insert slots"), decimal(result.insertSlots))));
    // Each optional detail gets its own line and only when present; an empty feature or bind-error
    // list likewise adds no line.
    if (result.hash) lines.push_back(L("Fingerprint: %@", *result.hash));
    if (result.hot) lines.push_back(L("Hot commands: %@", *result.hot));
    if (!result.features.empty()) lines.push_back(L("Script features: %@", joined(result.features, ", ")));
    if (result.app) lines.push_back(L("Host: %@ %@", *result.app, result.version.value_or("")));
    if (!result.bindErrors.empty()) {
        std::vector<std::string> ids;
        for (const std::int64_t id : result.bindErrors) ids.push_back(std::to_string(id));
        lines.push_back(L("Commands Cubase could not bind: %@", joined(ids, ", ")));
    }
    return lines;
}

std::vector<std::string> lag(const CLILagResult& result) {
    std::vector<std::string> lines;
    // plural chooses by the number of samples, so a single sample reads "1 read in …"; absent
    // percentiles show as "?".
    lines.push_back(L(plural(result.samples, "%ld read in %.0f s · p50 %@ ms · p95 %@ ms · p99 %@ ms · max %@ ms",
                             "%ld reads in %.0f s · p50 %@ ms · p95 %@ ms · p99 %@ ms · max %@ ms"),
                      result.samples, result.seconds, oneDecimal(result.p50Ms), oneDecimal(result.p95Ms),
                      oneDecimal(result.p99Ms), oneDecimal(result.maxMs)));
    // The count comes from the stall list itself, and one indented line per stall follows it.
    lines.push_back(L("Stalls of %.0f ms or more: %ld", result.thresholdMs, result.stalls.size()));
    for (const CLILagResult::Stall& stall : result.stalls) {
        lines.push_back("  " + L("at %.1f s: %.0f ms", stall.at, stall.ms));
    }
    if (!result.trackChanges.empty()) {
        lines.push_back(L("Track changes: %ld · median %@ ms · p95 %@ ms · %ld with a stall",
                          result.trackChanges.size(), oneDecimal(result.trackChangeMedianMs),
                          oneDecimal(result.trackChangeP95Ms), result.stalledTrackChanges));
        for (const CLILagResult::TrackChange& change : result.trackChanges) {
            // A track change with no read after it has no maximum and says "no reads" instead of a
            // number.
            lines.push_back("  " + (change.maxMs ? L("at %.1f s: %.0f ms", change.at, *change.maxMs)
                                                 : L("at %.1f s: no reads", change.at)));
        }
    }
    return lines;
}

std::vector<std::string> selection(const CLISelectionResult& result) {
    std::vector<std::string> lines;
    if (!result.cubaseFrontmost) {
        lines.push_back(L("Cubase is not frontmost: the menus only tell the selection with Cubase in front."));
    }
    for (const CLISelectionResult::Indicator& indicator : result.indicators) {
        const std::string path = joined(indicator.path, " > ");
        std::string line;
        // The indicator's state is optional: absent means the menu item was not found, true means
        // on and false means off.
        if (!indicator.isEnabled) {
            line = L("%@: not found · %@", indicator.name, path);
        } else if (*indicator.isEnabled) {
            line = L("%@: on · %@", indicator.name, path);
        } else {
            line = L("%@: off · %@", indicator.name, path);
        }
        lines.push_back("  " + line);
    }
    if (result.undoTitle) lines.push_back(L("Undo item: %@", *result.undoTitle));
    lines.push_back(L("Selection: %@", result.selection));
    lines.push_back(
        L("Cost: %.1f ms to find the items (once) · %.2f ms per read", result.discoveryMs, result.readMs));
    return lines;
}

std::vector<std::string> snapshot(const CLISnapResult& result) {
    return {L(plural(result.entries, "%ld menu item (%ld enabled) in %.2f s → %@",
                     "%ld menu items (%ld enabled) in %.2f s → %@"),
              result.entries, result.enabled, result.seconds, result.path)};
}

std::vector<std::string> diff(const CLIDiffResult& result) {
    if (result.changes.empty()) return {L("No differences.")};
    // Absent means the menu item did not exist on that side of the diff, so an added item reads
    // "absent → enabled".
    const auto state = [](const std::optional<bool>& isEnabled) {
        if (!isEnabled) return L("absent");
        return *isEnabled ? L("enabled") : L("disabled");
    };
    std::vector<std::string> lines;
    for (const CLIDiffResult::Change& change : result.changes) {
        lines.push_back(change.path + ": " + state(change.before) + " → " + state(change.after));
    }
    return lines;
}

std::string window(const CLIAXResult::Window& window) {
    std::vector<std::string> parts;
    // The title is always quoted; a missing title gives empty quotes rather than leaving the part
    // out.
    parts.push_back("“" + window.title.value_or("") + "”");
    // A size needs both width and height; with only one of them known the size part is left out.
    if (window.width && window.height) {
        char size[96];
        std::snprintf(size, sizeof size, "%.0f×%.0f", *window.width, *window.height);
        parts.emplace_back(size);
    }
    if (window.isMain) parts.push_back(L("main"));
    parts.push_back(window.description);
    return joined(parts, separator);
}

std::vector<std::string> accessibility(const CLIAXResult& result) {
    std::vector<std::string> lines;
    lines.push_back(result.isTrusted ? L("Accessibility: granted") : L("Accessibility: not granted"));
    // A present executable path selects the unsigned form; otherwise the signature fields are
    // shown, each of them "?" when absent.
    if (result.executable) {
        // Nothing is signed: the program's path is all there is to say.
        lines.push_back(L("Program: %@", result.executable->empty() ? "?" : *result.executable));
        lines.push_back(L("Code signature: none, Linux has no code signatures."));
    } else {
        lines.push_back(L("Designated requirement: %@", orUnknown(result.designatedRequirement)));
        lines.push_back(L("Identifier: %@ · team %@", orUnknown(result.identifier), orUnknown(result.teamIdentifier)));
        // A status of zero means the signature was read, and no error line is added.
        if (result.signingStatus != 0)
            lines.push_back(L("Reading the signature failed with OSStatus %ld.", result.signingStatus));
    }
    // Without a running host nothing about windows or focus applies, so the lines stop here.
    if (!result.cubaseRunning) {
        lines.push_back(L("Cubase is not running."));
        return lines;
    }
    if (result.cubaseFrontmost) {
        lines.push_back(*result.cubaseFrontmost ? L("Cubase is frontmost.") : L("Cubase is not frontmost."));
    }
    // A failed window query prints its error and ends the list, since the window fields below
    // would be empty.
    if (result.windowsError) {
        lines.push_back(L("Windows: %@", *result.windowsError));
        return lines;
    }
    lines.push_back(result.focusedWindow ? L("Focused window: %@", window(*result.focusedWindow))
                                         : L("Focused window: none"));
    for (const CLIAXResult::Window& each : result.windows) lines.push_back("  " + L("Window: %@", window(each)));
    if (result.mainWindowTitle) {
        lines.push_back(L("Main window: “%@” (%@)", *result.mainWindowTitle, orUnknown(result.mainWindowKind)));
    }
    if (result.focusedElement) lines.push_back(L("Focused element: %@", *result.focusedElement));
    return lines;
}

std::vector<std::string> raw(const CLIRawResult& result) {
    std::vector<std::string> lines;
    const std::size_t replies = result.replies.size();
    lines.push_back(L("%@; %@.", L(plural(result.sent, "Sent %ld byte", "Sent %ld bytes"), result.sent),
                      L(plural(replies, "%ld message came back", "%ld messages came back"), replies)));
    // Each reply is encoded compactly by JSONText::encode, so DEL and C1 characters inside it
    // arrive as escapes and a reply that cannot be encoded shows as "null".
    for (const JSONValue& reply : result.replies) {
        lines.push_back("  " + JSONText::encode(reply, JSONText::Formatting::compact));
    }
    return lines;
}

std::vector<std::string> burst(const CLIBurstResult& result) {
    return {L("%@: %ld of %ld done, %ld failed, in %.0f ms.", result.title, result.done, result.count, result.failed,
              result.elapsedMs)};
}

std::string burstRun(const CLIBurstEvent& event) {
    // Each run ends in one of three outcomes; a failure names its code, or "?" when none is given.
    switch (event.outcome.status) {
    case CLIRunOutcome::Status::done:
        return L("#%ld done in %.1f ms", event.index, event.elapsedMs);
    case CLIRunOutcome::Status::failed:
        return L("#%ld failed with %@ in %.1f ms", event.index, orUnknown(event.outcome.code), event.elapsedMs);
    case CLIRunOutcome::Status::cancelled:
        return L("#%ld cancelled after %.1f ms", event.index, event.elapsedMs);
    }
    // Reached only by a status value outside the listed enumerators, which yields an empty line.
    return {};
}

EventLine lagEvent(const CLILagEvent& event) {
    switch (event.kind) {
    case CLILagEvent::Kind::trackChange:
        return {EventLine::Kind::line, L("Track change at %.1f s.", event.elapsed)};
    case CLILagEvent::Kind::progress:
        // Progress, and any kind not listed, falls through to the progress line after the switch.
        break;
    }
    // The elapsed and total seconds are printed whole, for example "12 of 60 s · 1 track change",
    // as the line a terminal rewrites in place.
    return {EventLine::Kind::progress, L(plural(event.trackChanges, "%.0f of %.0f s \u00B7 %ld track change",
                                                "%.0f of %.0f s \u00B7 %ld track changes"),
                                         event.elapsed, event.duration, event.trackChanges)};
}

EventLine burstEvent(const CLIBurstEvent& event) { return {EventLine::Kind::line, burstRun(event)}; }

std::vector<std::string> inspect(const CLIInspectResult& result) {
    // A slot without nodes counts as empty.
    if (result.nodes.empty()) return {L("Slot %ld: empty", result.slot)};
    std::vector<std::string> lines;
    for (const CLIInspectResult::Node& node : result.nodes) {
        // The reported depth is clamped, so a depth of 40 indents like 32, that is 64 blanks, and
        // a negative depth gets no indent.
        const std::int64_t depth = std::clamp<std::int64_t>(node.depth, 0, maxInspectDepth);
        // The clamp keeps depth at zero or above, so the cast to size_t cannot wrap.
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        std::string id = "[";
        id += std::to_string(node.id);
        id += ']';
        std::vector<std::string> words{std::move(id)};
        if (node.type) words.push_back(*node.type);
        if (node.title) words.push_back("“" + *node.title + "”");
        if (node.uid) words.push_back(*node.uid);
        line += joined(words, " ");
        // The child count is always shown; the parameter count only when the node reports one.
        std::vector<std::string> counts{L(plural(node.children, "%ld child", "%ld children"), node.children)};
        if (node.parameters)
            counts.push_back(L(plural(*node.parameters, "%ld parameter", "%ld parameters"), *node.parameters));
        line += std::string(separator) + joined(counts, separator);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> canPerform(const CLICanPerformResult& result) {
    using State = CLICanPerformResult::Entry::State;
    std::vector<std::string> lines;
    for (const CLICanPerformResult::Entry& entry : result.commands) {
        // Any state other than available or unavailable prints as "unknown".
        const std::string word = entry.state == State::available     ? L("available")
                                 : entry.state == State::unavailable ? L("unavailable")
                                                                     : L("unknown");
        lines.push_back(L("%@ (%ld): %@", entry.command, entry.id, word));
    }
    return lines;
}

std::vector<std::string> stats(const CLIStatsResult& result) {
    // Names are measured in characters, not bytes, so names with multibyte characters pad to the
    // same column.
    std::size_t width = 0;
    for (const CLIStatsResult::Series& series : result.series) {
        width = std::max(width, unicode::characterCount(series.name));
    }
    std::vector<std::string> lines;
    for (const CLIStatsResult::Series& series : result.series) {
        // width is the largest of these counts, so the subtraction never goes below zero; for
        // names of 3 and 7 characters the shorter one gets 4 blanks before the two-blank gap.
        std::string line = series.name + std::string(width - unicode::characterCount(series.name), ' ') + "  ";
        // A series without samples shows no statistics and no budget.
        if (series.count < 1) {
            line += L("no samples");
        } else {
            line += L("n %ld · p50 %@ · p95 %@ · p99 %@ · max %@ ms", series.count, oneDecimal(series.p50),
                      oneDecimal(series.p95), oneDecimal(series.p99), oneDecimal(series.max));
            // The budget appears only when both the target and the statistic it applies to are
            // given.
            if (series.targetMs && series.targetStatistic) {
                line += "  " + L("budget %@ < %.0f ms", *series.targetStatistic, *series.targetMs);
                // No mark, and no blank for it, when the verdict is absent.
                if (series.withinTarget) line += *series.withinTarget ? " ✓" : " ✗";
            }
        }
        lines.push_back(std::move(line));
    }
    // The budget is always shown, and the footprint itself reads "unknown" when it was not
    // measured.
    const std::string target = memoryByteCountText(result.footprintTargetBytes);
    lines.push_back(result.footprintBytes
                        ? L("Memory footprint: %@ (budget %@)", memoryByteCountText(*result.footprintBytes), target)
                        : L("Memory footprint: unknown (budget %@)", target));
    return lines;
}

std::string menuMap(const CLIMenuMapResult& result) { return menuMap(result.mappedCommands, result.totalCommands); }

std::string menuMap(std::int64_t mapped, std::int64_t total) {
    // plural follows the total, so "Menu map: 1 of 1 command" but "Menu map: 950 of 1200
    // commands".
    return L(plural(total, "Menu map: %ld of %ld command", "Menu map: %ld of %ld commands"), mapped, total);
}

}  // namespace vexmoor::HumanOutput
