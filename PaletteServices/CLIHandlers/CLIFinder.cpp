/*
 * Answers `find` by parsing the text with the palette's "/" query grammar. Plain text is ranked
 * over everything. Category, plug-in, instrument, chain and macro commands rank their argument
 * within a narrowed scope, while a key-binding command lists the commands bound to a stroke.
 * `foundItem` turns each result into a row, adding the qualified name, id and keys from the
 * catalog command that shares its key.
 */
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"

#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::CLIFinder {
namespace {

// `result.item` indexes `index.items()`; the ranker's family, when present, contributes only its
// label.
std::vector<CLIFoundItem> ranked(const std::vector<RankedResult>& results, const SearchIndex& index,
                                 const CommandMap& commands) {
    std::vector<CLIFoundItem> rows;
    rows.reserve(results.size());
    for (const RankedResult& result : results) {
        std::optional<std::string> family;
        if (result.family) family = result.family->label;
        rows.push_back(foundItem(index.items()[static_cast<std::size_t>(result.item)], commands, result.isExact,
                                 result.score, std::move(family)));
    }
    return rows;
}

CLIError refused(std::string_view text) {
    // The refusal lists every command `find` accepts.
    return CLIError(CLIErrorCode::usage, L("find takes text, /c, /p, /i, /ch, /m or /kb, not \u201C%@\u201D.", text));
}

std::vector<CLIFoundItem> keyBindingRows(std::string_view argument, std::size_t limit, const SearchIndex& index,
                                         const ShortcutIndex& shortcuts, const CommandMap& commands) {
    // An unparsable stroke is a usage error that shows an example.
    const std::optional<KeyStroke> stroke = ShortcutQuery::parseStroke(argument);
    if (!stroke)
        throw CLIError(CLIErrorCode::usage, L("\u201C%@\u201D is not a key combination, e.g. cmd+shift+z.", argument));
    std::vector<CLIFoundItem> rows;
    for (const Command& command : shortcuts.commandsBoundTo(*stroke)) {
        // Checked before each push, so a limit of 3 stops after three rows.
        if (rows.size() == limit) break;
        // A hidden command has no item in the index but is bound all the same.
        if (const SearchItem* item = index.item(ItemRef::command(command.key)))
            rows.push_back(foundItem(*item, commands, true, std::nullopt, std::nullopt));
        else
            rows.push_back(foundItem(SearchItem::command(command, {}, {}), commands, true, std::nullopt, std::nullopt));
    }
    return rows;
}

}  // namespace

std::vector<CLIFoundItem> find(std::string_view text, std::size_t limit, const Ranker& ranker,
                               const ShortcutIndex& shortcuts, const Catalog& catalog) {
    // Builds the map on every call; callers that search one catalog repeatedly use the overload
    // below.
    return find(text, limit, ranker, shortcuts, commandsByKey(catalog));
}

std::vector<CLIFoundItem> find(std::string_view text, std::size_t limit, const Ranker& ranker,
                               const ShortcutIndex& shortcuts, const CommandMap& commands) {
    const SearchIndex& index = ranker.index();
    // Only "/" starts a command.
    const QueryParser parser(QueryParser::Prefixes{"/"});

    ParsedQuery parsed = parser.parse(text);
    // A bare "/p" is still being typed: read it as "/p" with nothing after it.
    if (parsed.tag() == ParsedQuery::Case::slashList) parsed = parser.parse(std::string(text) + " ");

    if (parsed.tag() == ParsedQuery::Case::text) {
        // Blank text is refused, but non-blank text is ranked as typed, surrounding spaces
        // included.
        if (unicode::trimmedHorizontalWhitespace(text).empty())
            throw CLIError(CLIErrorCode::usage, L("Type something to search for."));
        return ranked(ranker.rank(text, SearchScope::all(), limit), index, commands);
    }

    const auto* command = parsed.as<ParsedQuery::Command>();
    // Anything parsed as neither text nor a single command, such as an unknown command, is
    // refused.
    if (!command) throw refused(text);
    const std::string& argument = command->argument;
    switch (command->command.kind()) {
        case SlashCommand::Kind::category: {
            // The filter's `text` is what remains of the argument to rank within the matched
            // categories; no matching category gives `notFound`, not empty rows.
            SearchIndex::CategoryFilter filter = index.categoryFilter(argument);
            if (filter.categories.empty())
                throw CLIError(CLIErrorCode::notFound, L("No category matches \u201C%@\u201D.", argument));
            return ranked(ranker.rank(filter.text, SearchScope::categories(std::move(filter.categories)), limit), index,
                          commands);
        }
        case SlashCommand::Kind::plugins:
            return ranked(ranker.rank(argument, SearchScope::fxPlugins(), limit), index, commands);
        case SlashCommand::Kind::instruments:
            return ranked(ranker.rank(argument, SearchScope::instruments(), limit), index, commands);
        case SlashCommand::Kind::chains:
            return ranked(ranker.rank(argument, SearchScope::chains(), limit), index, commands);
        case SlashCommand::Kind::macros:
            return ranked(ranker.rank(argument, SearchScope::macros(), limit), index, commands);
        case SlashCommand::Kind::keyBinding:
            return keyBindingRows(argument, limit, index, shortcuts, commands);
        default:
            throw refused(text);
    }
}

CommandMap commandsByKey(const Catalog& catalog) {
    CommandMap map;
    map.reserve(catalog.commands.size());
    // `try_emplace` keeps the first command of a duplicate key; pointers point into
    // `catalog.commands`.
    for (const Command& command : catalog.commands) map.try_emplace(command.key, &command);
    return map;
}

std::string kindName(const SearchItem::Kind& kind) {
    // One branch per alternative of the kind's variant; command kinds report their enum name.
    return std::visit(
        Overloaded{
            [](const SearchItem::Kind::CommandCase& c) { return std::string(toString(c.kind)); },
            [](const SearchItem::Kind::PluginCase& p) { return std::string(p.isInstrument ? "instrument" : "plugin"); },
            [](const SearchItem::Kind::UserMacroCase&) { return std::string("macro"); },
            [](const SearchItem::Kind::ChainCase&) { return std::string("chain"); },
            [](const SearchItem::Kind::AppCase&) { return std::string("app"); },
        },
        kind.value());
}

CLIFoundItem foundItem(const SearchItem& item, const CommandMap& commands, bool isExact, std::optional<double> score,
                       std::optional<std::string> family) {
    CLIFoundItem row{.ref = item.ref.storageKey(),
                     .kind = kindName(item.kind),
                     .title = item.title,
                     .vendor = item.vendor,
                     .menuPath = item.menuPath,
                     .family = std::move(family),
                     .isExact = isExact,
                     .score = score};
    // Only command items carry a key, and a key missing from the map leaves those three fields
    // unset.
    if (const CommandKey* key = item.ref.commandKey()) {
        if (const auto found = commands.find(*key); found != commands.end()) {
            const Command& command = *found->second;
            row.qualifiedName = command.key.qualified();
            row.id = command.id;
            row.keys = command.keys;
        }
    }
    return row;
}

}  // namespace vexmoor::CLIFinder
