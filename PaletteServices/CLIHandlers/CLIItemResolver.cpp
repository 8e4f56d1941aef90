/*
 * Turns typed text into the single item a command acts on, or throws with up to five described
 * candidates. `resolve` tries, in order, a numeric command id, a storage key, exact title, alias
 * or "Category/Name" matches, and finally the ranker. Plug-ins and macros have their own stricter
 * resolvers, and a plug-in is never chosen by guess. Lookups go through the members `catalog`,
 * `index` and `macros`, with linear scans of the catalog.
 */
#include "PaletteServices/CLIHandlers/CLIItemResolver.hpp"

#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JoinedText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace vexmoor {
namespace {

// Caps every candidate list shown to the user.
constexpr std::size_t maxCandidates = 5;
// Joins the parts of a candidate line, for example "Name · Vendor · VST3 · uid".
constexpr std::string_view partSeparator = " \u00B7 ";

std::string_view trimmed(std::string_view text) { return unicode::trimmedHorizontalWhitespace(text); }

bool isASCIIDigits(std::string_view text) {
    // Empty text is not digits, so it never reaches the id lookup.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Called only after a 32-character length check.
bool isASCIIHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::string asciiUppercased(std::string_view text) {
    // Only a to f need raising, since the text is already checked to be hex.
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Full case folding of the composed forms: "ignoring case" everywhere here.
std::string folded(std::string_view text) { return unicode::nfc(unicode::caseFolded(text)); }

// The user's locale would differ only for the Turkish dotted and dotless i.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Both sides are folded, so "ABC" contains "b".
    return folded(text).find(folded(part)) != std::string::npos;
}

CLIError ambiguityError(std::string_view text, const std::vector<std::string>& lines, std::string_view hint) {
    // Heading, then each candidate indented by two spaces on its own line, then the localized
    // hint.
    std::string message = L("No exact match for \u201C%@\u201D. Candidates:", text);
    for (const std::string& line : lines) message.append("\n  ").append(line);
    message.append("\n").append(L(hint));
    return CLIError(CLIErrorCode::ambiguous, std::move(message));
}

CLIError nothingMatches(std::string_view text) {
    return CLIError(CLIErrorCode::notFound, L("Nothing matches \u201C%@\u201D.", text));
}

CLIError notACommand(std::string_view text) {
    return CLIError(CLIErrorCode::notFound, L("\u201C%@\u201D is not a Cubase command.", text));
}

const std::string_view pluginsHint = "Repeat with one of the names or uids.";

}  // namespace

CLIResolvedItem CLIItemResolver::resolve(std::string_view typed, bool best, bool commandsOnly) const {
    const std::string_view text = trimmed(typed);
    if (text.empty()) throw CLIError(CLIErrorCode::usage, L("Say what to run."));

    // A number too large for an id is read on as words.
    if (isASCIIDigits(text)) {
        // `parseDecimalInteger` gives nothing for a value beyond `int64_t`, so such digits fall
        // through to name matching; an id in range that no command has is `notFound`.
        if (const std::optional<std::int64_t> id = parseDecimalInteger(text)) {
            for (const Command& command : catalog->commands)
                if (command.id == *id) return {ItemRef::command(command.key), command.title};
            throw CLIError(CLIErrorCode::notFound, L("No command has the id %ld.", *id));
        }
    }

    // The commands-only check comes after resolving, so an unknown key still reports its own error
    // first.
    if (const std::optional<ItemRef> ref = ItemRef::fromStorageKey(text)) {
        CLIResolvedItem item = resolveReference(*ref, text);
        if (commandsOnly && item.ref.kind() != ItemRef::Kind::command) throw notACommand(text);
        return item;
    }

    std::vector<CLIResolvedItem> exact = exactMatches(text);
    if (commandsOnly)
        std::erase_if(exact, [](const CLIResolvedItem& item) { return item.ref.kind() != ItemRef::Kind::command; });
    if (exact.size() == 1) return exact.front();
    if (exact.size() > 1) {
        // With `--best`, the ranker picks among the exact matches; if it ranks none of them, the
        // first exact match wins.
        if (best) {
            if (std::optional<CLIResolvedItem> ranked = bestRanked(text, exact)) return *ranked;
            return exact.front();
        }
        // Only the first five are described in the error.
        exact.resize(std::min(exact.size(), maxCandidates));
        throw ambiguity(text, exact, commandsOnly);
    }

    // With `--best` only one candidate is needed.
    std::vector<CLIResolvedItem> candidates = rankedCandidates(text, commandsOnly, best ? 1 : maxCandidates);
    if (candidates.empty()) throw nothingMatches(text);
    if (best) return candidates.front();
    throw ambiguity(text, candidates, commandsOnly);
}

Command CLIItemResolver::resolveCommand(std::string_view text, bool best) const {
    // The resolved item is mapped back to its catalog command; a command item without a catalog
    // command still counts as not a command.
    const CLIResolvedItem item = resolve(text, best, true);
    if (const CommandKey* key = item.ref.commandKey())
        if (const Command* command = catalogCommand(*key)) return *command;
    throw notACommand(text);
}

CLIItemResolver::PluginChoice CLIItemResolver::resolvePlugin(std::string_view typed) const {
    const std::string_view text = trimmed(typed);
    if (text.empty()) throw CLIError(CLIErrorCode::usage, L("Say which plug-in to insert."));

    // Any 32 hex digits count as a uid, stored uppercased. It is returned even when the catalog
    // lacks it, in which case the name stays unset.
    if (text.size() == 32 && isASCIIHexDigits(text)) {
        PluginChoice choice{.uid = asciiUppercased(text)};
        if (const Plugin* plugin = catalogPlugin(choice.uid)) choice.name = plugin->name;
        return choice;
    }

    std::vector<const Plugin*> named;
    for (const Plugin& plugin : catalog->plugins) {
        // A plug-in is named by its catalog name or by any alias of its index item, ignoring case.
        bool matches = unicode::equalIgnoringCase(plugin.name, text);
        if (!matches)
            if (const SearchItem* item = index->item(ItemRef::plugin(plugin.uid)))
                matches = std::any_of(item->aliases.begin(), item->aliases.end(), [&](const std::string& alias) {
                    return unicode::equalIgnoringCase(alias, text);
                });
        if (matches) named.push_back(&plugin);
    }
    if (named.size() == 1) return {named.front()->uid, named.front()->name};

    std::vector<std::string> lines;
    if (named.size() > 1) {
        for (std::size_t i = 0; i < named.size() && i < maxCandidates; ++i) lines.push_back(describe(*named[i]));
        throw ambiguityError(text, lines, pluginsHint);
    }

    // With no name match, text-search hits that are catalog plug-ins become candidates, up to
    // five.
    for (const TextMatch& match : index->search(text, SearchScope::all())) {
        const auto* ref = index->items()[static_cast<std::size_t>(match.item)].ref.as<ItemRef::PluginRef>();
        if (!ref) continue;
        if (const Plugin* plugin = catalogPlugin(ref->uid)) lines.push_back(describe(*plugin));
        if (lines.size() == maxCandidates) break;
    }
    if (lines.empty()) throw CLIError(CLIErrorCode::notFound, L("No plug-in matches \u201C%@\u201D.", text));
    // Even one candidate: a plug-in is never inserted on a guess.
    throw ambiguityError(text, lines, pluginsHint);
}

UserMacro CLIItemResolver::resolveMacro(std::string_view typed) const {
    const std::string_view text = trimmed(typed);
    if (text.empty()) throw CLIError(CLIErrorCode::usage, L("Say which macro to run."));

    // A UUID that matches no macro falls through to name matching.
    if (const std::optional<UUID> id = UUID::parse(text))
        for (const UserMacro& macro : macros)
            if (macro.id == *id) return macro;

    std::vector<const UserMacro*> found;
    for (const UserMacro& macro : macros)
        if (unicode::equalIgnoringCase(macro.name, text)) found.push_back(&macro);
    // Substring matches are tried only when no name is equal, so an exact name beats longer names
    // that contain it.
    if (found.empty())
        for (const UserMacro& macro : macros)
            if (containsIgnoringCase(macro.name, text)) found.push_back(&macro);

    if (found.empty()) throw CLIError(CLIErrorCode::notFound, L("No macro is called \u201C%@\u201D.", text));
    if (found.size() == 1) return *found.front();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < found.size() && i < maxCandidates; ++i)
        lines.push_back(joined({found[i]->name, found[i]->id.string()}, partSeparator));
    throw ambiguityError(text, lines, "Repeat with one of the names or ids.");
}

std::vector<CLIResolvedItem> CLIItemResolver::exactMatches(std::string_view typed) const {
    const std::string_view text = trimmed(typed);
    std::vector<CLIResolvedItem> matches;
    // `seen` keeps one entry per ref, since a command can match both by "Category/Name" and by
    // title.
    std::unordered_set<ItemRef> seen;
    auto add = [&](const ItemRef& ref, const std::string& title) {
        if (seen.insert(ref).second) matches.push_back({ref, title});
    };

    // Splits at the first "/"; the part after it may match either the key's name or the command's
    // title.
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view category = text.substr(0, slash);
        const std::string_view name = text.substr(slash + 1);
        for (const Command& command : catalog->commands) {
            if (!unicode::equalIgnoringCase(command.key.category, category)) continue;
            if (!unicode::equalIgnoringCase(command.key.name, name) && !unicode::equalIgnoringCase(command.title, name))
                continue;
            // Skipped because the index also holds this process plug-in as a plug-in item under
            // that uid.
            if (isMergedProcessPlugin(command.key, command.kind)) continue;
            add(ItemRef::command(command.key), command.title);
        }
    }

    for (const SearchItem& item : index->items()) {
        const bool named = unicode::equalIgnoringCase(item.title, text) ||
                           std::any_of(item.aliases.begin(), item.aliases.end(), [&](const std::string& alias) {
                               return unicode::equalIgnoringCase(alias, text);
                           });
        if (named && !isMergedProcessPlugin(item)) add(item.ref, item.title);
    }
    return matches;
}

std::string CLIItemResolver::describe(const CLIResolvedItem& item) const {
    const std::string key = item.ref.storageKey();
    switch (item.ref.kind()) {
        case ItemRef::Kind::command: {
            const CommandKey& commandKey = *item.ref.commandKey();
            const Command* command = catalogCommand(commandKey);
            // A process plug-in is shown as "category/title"; a command whose title differs from
            // its key name shows both.
            if (command && command->kind == CommandKind::processPlugin) return commandKey.category + "/" + item.title;
            if (command && item.title != commandKey.name) return joined({commandKey.qualified(), item.title}, partSeparator);
            return commandKey.qualified();
        }
        case ItemRef::Kind::plugin: {
            const Plugin* plugin = catalogPlugin(item.ref.as<ItemRef::PluginRef>()->uid);
            if (plugin && !plugin->vendor.empty()) return joined({item.title, plugin->vendor, L("plug-in"), key}, partSeparator);
            return joined({item.title, L("plug-in"), key}, partSeparator);
        }
        case ItemRef::Kind::chain:
            return joined({item.title, L("chain"), key}, partSeparator);
        case ItemRef::Kind::macro:
            return joined({item.title, L("macro"), key}, partSeparator);
        case ItemRef::Kind::slot:
        case ItemRef::Kind::app:
            return item.title;
    }
    return item.title;
}

std::string CLIItemResolver::describe(const Plugin& plugin) {
    // Every format other than VST2 is labelled VST3.
    return joined({plugin.name, plugin.vendor, plugin.format == PluginFormat::vst2 ? "VST2" : "VST3", plugin.uid}, partSeparator);
}

CLIResolvedItem CLIItemResolver::resolveReference(const ItemRef& ref, std::string_view typed) const {
    switch (ref.kind()) {
        case ItemRef::Kind::command: {
            const CommandKey& key = *ref.commandKey();
            if (const Command* command = catalogCommand(key)) return {ref, command->title};
            throw CLIError(CLIErrorCode::notFound, L("The catalog has no command %@.", key.qualified()));
        }
        case ItemRef::Kind::plugin: {
            // The uid is uppercased for lookup, and the returned ref is rebuilt from the catalog's
            // uid.
            if (const Plugin* plugin = catalogPlugin(unicode::uppercased(ref.as<ItemRef::PluginRef>()->uid)))
                return {ItemRef::plugin(plugin->uid), plugin->name};
            throw nothingMatches(typed);
        }
        case ItemRef::Kind::chain:
        case ItemRef::Kind::macro: {
            if (const SearchItem* item = index->item(ref)) return {ref, item->title};
            throw nothingMatches(typed);
        }
        case ItemRef::Kind::slot:
        // Slots and apps resolve even without an index item, titled with the typed text.
        case ItemRef::Kind::app: {
            const SearchItem* item = index->item(ref);
            return {ref, item ? item->title : std::string(typed)};
        }
    }
    throw nothingMatches(typed);
}

std::optional<CLIResolvedItem> CLIItemResolver::bestRanked(std::string_view text,
                                                           const std::vector<CLIResolvedItem>& among) const {
    SearchScope::ItemSet refs;
    for (const CLIResolvedItem& item : among) refs.insert(item.ref);
    // Ranks only the given refs and keeps the top one.
    const Ranker ranker(index, rankingContext, learning, favorites, Availability::unknown(), now,
                        ContextRules::standard(), StaticPriors::standard(), ColdStartTable::standard());
    const std::vector<RankedResult> results = ranker.rank(text, SearchScope::items(std::move(refs)), 1);
    if (results.empty()) return std::nullopt;
    return CLIResolvedItem{results.front().ref, results.front().title};
}

std::vector<CLIResolvedItem> CLIItemResolver::rankedCandidates(std::string_view text, bool commandsOnly,
                                                               std::size_t limit) const {
    const Ranker ranker(index, rankingContext, learning, favorites, Availability::unknown(), now,
                        ContextRules::standard(), StaticPriors::standard(), ColdStartTable::standard());
    std::vector<CLIResolvedItem> candidates;
    if (!commandsOnly) {
        for (const RankedResult& result : ranker.rank(text, SearchScope::all(), limit))
            candidates.push_back({result.ref, result.title});
        return candidates;
    }
    // A category scope admits the merged process plug-ins: skip them here.
    const auto& names = index->categories();
    const SearchScope scope = SearchScope::categories(SearchScope::CategorySet(names.begin(), names.end()));
    // Ranks without a limit so that skipped entries do not leave fewer than `limit` candidates;
    // the loop stops itself at `limit`.
    for (const RankedResult& result : ranker.rank(text, scope, std::numeric_limits<std::size_t>::max())) {
        if (candidates.size() == limit) break;
        if (isMergedProcessPlugin(index->items()[static_cast<std::size_t>(result.item)])) continue;
        candidates.push_back({result.ref, result.title});
    }
    return candidates;
}

CLIError CLIItemResolver::ambiguity(std::string_view text, const std::vector<CLIResolvedItem>& candidates,
                                    bool commandsOnly) const {
    std::vector<std::string> lines;
    lines.reserve(candidates.size());
    for (const CLIResolvedItem& candidate : candidates) lines.push_back(describe(candidate));
    // `--best` is suggested only when it would apply.
    return ambiguityError(
        text, lines,
        commandsOnly ? "Repeat with one of them." : "Repeat with one of them, or add --best to run the first.");
}

bool CLIItemResolver::isMergedProcessPlugin(const CommandKey& key, CommandKind kind) const {
    // A process-plugin command's key name, uppercased, is read as a plug-in uid; it counts as
    // merged only when the index has that plug-in.
    return kind == CommandKind::processPlugin && index->item(ItemRef::plugin(unicode::uppercased(key.name))) != nullptr;
}

bool CLIItemResolver::isMergedProcessPlugin(const SearchItem& item) const {
    const auto* command = item.kind.as<SearchItem::Kind::CommandCase>();
    const CommandKey* key = item.ref.commandKey();
    return command && key && isMergedProcessPlugin(*key, command->kind);
}

const Command* CLIItemResolver::catalogCommand(const CommandKey& key) const {
    // The first command with an equal key.
    for (const Command& command : catalog->commands)
        if (command.key == key) return &command;
    return nullptr;
}

const Plugin* CLIItemResolver::catalogPlugin(std::string_view uid) const {
    // An exact comparison: callers uppercase the uid first where case may differ.
    for (const Plugin& plugin : catalog->plugins)
        if (plugin.uid == uid) return &plugin;
    return nullptr;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CLIResolvedItem>::operator()(const vexmoor::CLIResolvedItem& item) const noexcept {
    // Combines the ref and the title, the same two fields the item is built from.
    return vexmoor::hashFields(item.ref, item.title);
}
