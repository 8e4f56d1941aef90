/*
 * Turns the JSON results and events that commands return into localized lines for people to read.
 * result picks the record type that matches the command, decodes the value through rendered and
 * decoded, and passes the record to one formatter; when decoding fails it returns nothing, so the
 * caller can print the raw JSON. event does the same for the streamed events of run, macro run,
 * diag lag and diag burst, and marks each one as either its own line or the progress line. The
 * everyday formatters live here and the diagnostic ones in their own file; the shared parts supply
 * the separator and the "?" spelling of absent numbers.
 */
#include "VexmoorCLI/HumanOutput.hpp"
#include "VexmoorCLI/HumanOutputParts.hpp"

#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>
#include <cstdio>

namespace vexmoor::HumanOutput {

namespace {

using parts::decimal;
using parts::separator;

// Only std::exception and its subclasses become nothing; an exception of any other type still
// propagates to the caller.
template <class T>
std::optional<T> decoded(const JSONValue& value) {
    try {
        return value.decode<T>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A record that does not decode yields nothing instead of lines, which is how result tells the
// caller to fall back to JSON.
template <class T, class Render>
std::optional<std::vector<std::string>> rendered(const JSONValue& value, Render render) {
    auto record = decoded<T>(value);
    if (!record) return std::nullopt;
    return render(*record);
}

// The key code as a combination spelled as every key of ours is: the
// modifiers, then the key's character in upper case, or "key 50" where the
// layout has none.
std::string combination(const CLIStatusReport::Hotkey& hotkey, const KeyCharacter& keyCharacter) {
    // The clamp keeps the code handed to the layout lookup within 0…65535, while the "key %ld"
    // fallback below prints the reported, unclamped number.
    const auto keyCode = std::clamp<std::int64_t>(hotkey.keyCode, 0, 65535);
    std::optional<std::string> character;
    // An empty KeyCharacter function is never called, and every key then falls back to "key N".
    if (keyCharacter) character = keyCharacter(keyCode);
    // A character found on the layout is upper-cased, so a key that types "a" shows as "A" after
    // the modifiers.
    const std::string key = character ? unicode::uppercased(*character) : L("key %ld", hotkey.keyCode);
    return KeyText::modifiers(KeyModifiers{hotkey.modifiers}) + key;
}

}  // namespace

// Known kinds become localized labels and the app kind takes the product label; any other kind
// string is shown exactly as received.
std::string kindLabel(std::string_view kind) {
    if (kind == "plugin") return L("plug-in");
    if (kind == "instrument") return L("instrument");
    if (kind == "macro") return L("macro");
    if (kind == "chain") return L("chain");
    if (kind == "app") return L("Vexmoor");
    return std::string(kind);
}

std::string foundRow(const CLIFoundItem& item) {
    std::string line;
    // The id is right-aligned in five columns, so id 42 gives "   42" and the titles of all rows
    // start in the same column.
    if (item.id) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%5lld", static_cast<long long>(*item.id));
        line = prefix;
    } else {
        // Five blanks in place of a missing id keep the row aligned with the rows that have one.
        line = "     ";
    }
    std::vector<std::string> parts;
    if (item.qualifiedName) {
        parts.push_back(*item.qualifiedName);
        // Only the text after the first slash is compared with the title, for example "Edit/Undo"
        // against "Undo".
        const auto slash = item.qualifiedName->find('/');
        const std::string_view name = slash == std::string::npos
                                          ? std::string_view(*item.qualifiedName)
                                          : std::string_view(*item.qualifiedName).substr(slash + 1);
        // A title equal to that last part adds nothing, so "Edit/Undo" with title "Undo" prints
        // only "Edit/Undo".
        if (item.title != name) parts.push_back(item.title);
    } else {
        parts.push_back(item.title);
        // An empty vendor string is skipped just like an absent one, so no blank part appears
        // between the separators.
        if (item.vendor && !item.vendor->empty()) parts.push_back(*item.vendor);
        parts.push_back(kindLabel(item.kind));
    }
    // The family closes the list in both branches, and then the parts are joined with the shared
    // separator behind two blanks.
    if (item.family) parts.push_back(*item.family);
    line += "  " + joined(parts, separator);
    // Key combinations are appended only when the formatter returns a summary for the item's keys.
    if (const auto keys = ShortcutFormatter::summary(item.keys)) line += "  " + *keys;
    return line;
}

std::vector<std::string> find(const CLIFindResult& result) {
    // An empty result still prints one line, so the user sees an answer and not a blank.
    if (result.items.empty()) return {L("No results.")};
    std::vector<std::string> lines;
    for (const CLIFoundItem& item : result.items) lines.push_back(foundRow(item));
    return lines;
}

std::vector<std::string> run(const CLIRunResult& result) {
    // Exactly one run drops the count; any other count, zero included, takes the "times" form.
    if (result.times == 1) return {L("Ran %@.", result.title)};
    return {L("Ran %@ %ld times.", result.title, result.times)};
}

std::vector<std::string> pluginInserted(const CLIPluginResult& result) {
    // The display name falls back to the uid, and then to an empty string when both are absent.
    const std::string name = result.name ? *result.name : result.uid.value_or("");
    if (!result.slot) return {L("Inserted %@.", name)};
    return {L("Inserted %@ in slot %ld.", name, *result.slot)};
}

std::vector<std::string> generate(const CLIGenerateResult& result) {
    // Each count goes through plural before formatting, so 1 command reads "1 command" and 0 reads
    // "0 commands".
    std::vector<std::string> lines{L("Catalog: %@, %@.",
                                     L(plural(result.commands, "%ld command", "%ld commands"), result.commands),
                                     L(plural(result.plugins, "%ld plug-in", "%ld plug-ins"), result.plugins))};
    if (result.fingerprint) lines.push_back(L("Fingerprint: %@", *result.fingerprint));
    if (result.installed) lines.push_back(L("Script installed."));
    if (result.needsReload) lines.push_back(L("Reload the scripts in MIDI Remote Manager to use the installed script."));
    return lines;
}

std::vector<std::string> context(const ContextSnapshot& snapshot) {
    std::vector<std::string> lines;
    if (snapshot.track) {
        const TrackInfo& track = *snapshot.track;
        std::vector<std::string> parts{L("Track: %@ (%@)", track.name, std::string(toString(track.kind)))};
        // The track states are optional: only a known true adds a word, and both false and absent
        // add nothing.
        if (track.isMuted == true) parts.push_back(L("muted"));
        if (track.isSoloed == true) parts.push_back(L("soloed"));
        if (track.isRecordEnabled == true) parts.push_back(L("record enabled"));
        if (track.isMonitoring == true) parts.push_back(L("monitoring"));
        lines.push_back(joined(parts, separator));
    } else {
        lines.push_back(L("No track is selected in Cubase."));
    }

    // The slots are copied, because the snapshot is const, and sorted by index; stable_sort keeps
    // slots that share an index in the order they were reported.
    std::vector<SlotState> slots = snapshot.slots;
    std::stable_sort(slots.begin(), slots.end(), [](const SlotState& a, const SlotState& b) { return a.index < b.index; });
    for (const SlotState& slot : slots) {
        // A slot without a plug-in name counts as empty, whatever its other fields hold.
        if (slot.pluginName.empty()) {
            lines.push_back("  " + L("Slot %ld: empty", slot.index));
            continue;
        }
        std::vector<std::string> parts{slot.pluginName};
        // The vendor joins the name as a single part, so the bypassed and off words follow the
        // pair.
        if (!slot.vendor.empty()) parts.back() += std::string(separator) + slot.vendor;
        if (slot.isBypassed == true) parts.push_back(L("bypassed"));
        // "off" appears only when the slot is known to be off; an absent state shows no word.
        if (slot.isOn == false) parts.push_back(L("off"));
        lines.push_back("  " + L("Slot %ld: %@", slot.index, joined(parts, separator)));
    }

    // Without a transport state the transport line is left out entirely, not printed as unknown.
    if (snapshot.transport) {
        const TransportState& transport = *snapshot.transport;
        std::vector<std::string> parts{transport.isPlaying ? L("playing") : L("stopped")};
        if (transport.isRecording) parts.push_back(L("recording"));
        if (transport.isCycleOn) parts.push_back(L("cycle on"));
        if (transport.isMetronomeOn) parts.push_back(L("metronome on"));
        lines.push_back(L("Transport: %@", joined(parts, separator)));
    }
    lines.push_back(L("Selection: %@", std::string(toString(snapshot.selection))));
    lines.push_back(L("Window: %@", std::string(toString(snapshot.window))));
    if (snapshot.lastUndo) lines.push_back(L("Undo item: %@", *snapshot.lastUndo));
    lines.push_back(snapshot.isCubaseFrontmost ? L("Cubase is frontmost.") : L("Cubase is not frontmost."));
    // The epoch is always shown, and the wording says whether the snapshot had settled when it was
    // taken.
    lines.push_back(snapshot.settled ? L("Epoch %ld, settled.", snapshot.epoch)
                                     : L("Epoch %ld, still settling.", snapshot.epoch));
    return lines;
}

std::vector<std::string> status(const CLIStatusReport& report, const KeyCharacter& keyCharacter) {
    std::vector<std::string> lines{L("Connection: %@", report.connection)};
    // A missing build, and below a missing host version or architecture, prints "?" so the line
    // keeps its shape.
    if (report.appVersion) lines.push_back(L("Vexmoor: %@ (build %@)", *report.appVersion, report.appBuild.value_or("?")));
    if (report.cubaseProduct) {
        lines.push_back(L("Cubase: %@ %@ · pid %@ · %@", *report.cubaseProduct, report.cubaseVersion.value_or("?"),
                          decimal(report.cubasePID), report.cubaseArchitecture.value_or("?")));
        if (report.cubaseLanguage) {
            // Only a known false marks the language unsupported; an absent answer prints the plain
            // line.
            lines.push_back(report.cubaseLanguageSupported == false
                                ? L("Cubase language: %@ (not supported)", *report.cubaseLanguage)
                                : L("Cubase language: %@", *report.cubaseLanguage));
        }
        if (report.preferencesDirectory) lines.push_back(L("Preferences: %@", *report.preferencesDirectory));
        if (report.scriptDirectory) lines.push_back(L("Scripts: %@", *report.scriptDirectory));
    } else {
        lines.push_back(L("Cubase is not running."));
    }
    // The installed hash shows "?" when the script is installed but its hash is unknown.
    lines.push_back(report.scriptInstalled ? L("Script: installed (%@)", report.scriptInstalledHash.value_or("?"))
                                           : L("Script: not installed"));
    if (report.scriptLoaded) {
        // An unknown count ("?") takes the plural.
        const std::int64_t commands = report.scriptCommands.value_or(0);
        const std::int64_t slots = report.scriptInsertSlots.value_or(0);
        lines.push_back(L("Loaded script: proto %@ · rev %@ · %@ · %@ · hash %@", decimal(report.scriptProto),
                          decimal(report.scriptRev),
                          L(plural(commands, "%@ command", "%@ commands"), decimal(report.scriptCommands)),
                          L(plural(slots, "%@ insert slot", "%@ insert slots"), decimal(report.scriptInsertSlots)),
                          report.scriptHash.value_or("?")));
        if (!report.scriptFeatures.empty())
            lines.push_back(L("Script features: %@", joined(report.scriptFeatures, ", ")));
        if (!report.scriptBindErrors.empty()) {
            std::vector<std::string> ids;
            for (const std::int64_t id : report.scriptBindErrors) ids.push_back(std::to_string(id));
            lines.push_back(L("Commands Cubase could not bind: %@", joined(ids, ", ")));
        }
    } else {
        lines.push_back(L("Loaded script: none"));
    }
    if (report.scriptNeedsReload)
        lines.push_back(L("Reload the scripts in MIDI Remote Manager to use the installed script."));
    lines.push_back(L("Catalog: %@ · %@ · %@", report.catalog,
                      L(plural(report.catalogCommands, "%ld command", "%ld commands"), report.catalogCommands),
                      L(plural(report.catalogPlugins, "%ld plug-in", "%ld plug-ins"), report.catalogPlugins)));
    if (report.catalogError) lines.push_back(L("Catalog error: %@", *report.catalogError));
    if (report.fingerprint) lines.push_back(L("Fingerprint: %@", *report.fingerprint));
    if (report.catalogBuiltAt) lines.push_back(L("Catalog built: %@", *report.catalogBuiltAt));
    lines.push_back(L("Plug-in list: %@", report.plugins));
    lines.push_back(L("MIDI ports: %@", report.ports));
    if (report.portsError) lines.push_back(L("MIDI ports error: %@", *report.portsError));
    lines.push_back(L("Accessibility: %@", report.accessibility));
    lines.push_back(L("Documents folder: %@", report.documents));
    // Each hot key gets one line; an unregistered key also shows its error status, or "?" when
    // that is absent.
    for (const auto& hotkey : report.hotkeys) {
        const std::string keys = combination(hotkey, keyCharacter);
        lines.push_back(hotkey.isRegistered ? L("Hot key %@: %@", hotkey.purpose, keys)
                                            : L("Hot key %@: %@, not registered (%@)", hotkey.purpose, keys,
                                                decimal(hotkey.errorStatus)));
    }
    // The menu map line needs both numbers; if either is absent the line is left out.
    if (report.menuMapCommands && report.menuMapTotal)
        lines.push_back(menuMap(*report.menuMapCommands, *report.menuMapTotal));
    lines.push_back(L("Launch at login: %@", report.launchAtLogin));
    return lines;
}

// The key-character function is used only by the status case, which captures it by reference.
std::optional<std::vector<std::string>> result(const JSONValue& value, CLICommand command,
                                               const KeyCharacter& keyCharacter) {
    using Lines = std::vector<std::string>;
    switch (command) {
        case CLICommand::find:
            return rendered<CLIFindResult>(value, [](const auto& r) { return find(r); });
        case CLICommand::run:
            return rendered<CLIRunResult>(value, [](const auto& r) { return run(r); });
        case CLICommand::pluginInsert:
            return rendered<CLIPluginResult>(value, [](const auto& r) { return pluginInserted(r); });
        case CLICommand::pluginClear:
            return rendered<CLIPluginResult>(value,
                                             [](const auto& r) { return Lines{L("Cleared slot %ld.", r.slot.value_or(0))}; });
        case CLICommand::macroRun:
            return rendered<CLIMacroRunResult>(value, [](const auto& r) {
                return Lines{L(plural(r.steps, "Ran the macro %@ (%ld step).", "Ran the macro %@ (%ld steps)."), r.name,
                               r.steps)};
            });
        case CLICommand::ctx:
            return rendered<ContextSnapshot>(value, [](const auto& r) { return context(r); });
        case CLICommand::status:
            return rendered<CLIStatusReport>(value, [&](const auto& r) { return status(r, keyCharacter); });
        case CLICommand::generate:
            return rendered<CLIGenerateResult>(value, [](const auto& r) { return generate(r); });
        case CLICommand::settings:
        // These commands return no result worth reading: an empty list of lines, and not nothing,
        // so the caller does not print JSON for them.
        case CLICommand::show:
        case CLICommand::quit:
            return Lines{};
        case CLICommand::diagPing:
            return rendered<CLIPingResult>(value, [](const auto& r) { return ping(r); });
        case CLICommand::diagLag:
            return rendered<CLILagResult>(value, [](const auto& r) { return lag(r); });
        case CLICommand::diagSelection:
            return rendered<CLISelectionResult>(value, [](const auto& r) { return selection(r); });
        case CLICommand::diagSnap:
            return rendered<CLISnapResult>(value, [](const auto& r) { return snapshot(r); });
        case CLICommand::diagDiff:
            return rendered<CLIDiffResult>(value, [](const auto& r) { return diff(r); });
        case CLICommand::diagAX:
            return rendered<CLIAXResult>(value, [](const auto& r) { return accessibility(r); });
        case CLICommand::diagRaw:
            return rendered<CLIRawResult>(value, [](const auto& r) { return raw(r); });
        case CLICommand::diagBurst:
            return rendered<CLIBurstResult>(value, [](const auto& r) { return burst(r); });
        case CLICommand::diagMenuMap:
            return rendered<CLIMenuMapResult>(value, [](const auto& r) { return Lines{menuMap(r)}; });
        case CLICommand::diagStats:
            return rendered<CLIStatsResult>(value, [](const auto& r) { return stats(r); });
        case CLICommand::diagInspect:
            return rendered<CLIInspectResult>(value, [](const auto& r) { return inspect(r); });
        case CLICommand::diagCanPerform:
            return rendered<CLICanPerformResult>(value, [](const auto& r) { return canPerform(r); });
    }
    // Reached only by a command value outside the listed enumerators.
    return std::nullopt;
}

std::optional<EventLine> event(const JSONValue& value, CLICommand command) {
    switch (command) {
        // Run and macro run stream the same step event, shown as "Step 2 of 5: title" on a line of
        // its own.
        case CLICommand::run:
        case CLICommand::macroRun: {
            const auto step = decoded<CLISequenceEvent>(value);
            if (!step) return std::nullopt;
            return EventLine{EventLine::Kind::line, L("Step %ld of %ld: %@", step->step, step->total, step->title)};
        }
        case CLICommand::diagLag: {
            const auto lag = decoded<CLILagEvent>(value);
            if (!lag) return std::nullopt;
            return lagEvent(*lag);
        }
        case CLICommand::diagBurst: {
            const auto run = decoded<CLIBurstEvent>(value);
            if (!run) return std::nullopt;
            return burstEvent(*run);
        }
        // Every other command shows no events, so they are dropped even when they would decode.
        default:
            return std::nullopt;
    }
}

}  // namespace vexmoor::HumanOutput
