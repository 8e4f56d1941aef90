/*
 * Turns a parsed palette query into the sections and rows the palette shows. searchSections
 * dispatches on the query case: slash-command lists, commands, unknown tokens and plain text.
 * Empty text falls back to emptyPaletteSections, which offers run again, favorites, suggestions
 * and recents; any other text is ranked over every item. listSections shows a given list of
 * references in the list's own order and uses the ranker only to filter it. itemRow, runAgainRow
 * and appActionRow build single rows from a search index, and itemRow gives no row for references
 * the index lacks or the library hides, so callers drop those silently.
 */
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteCore/Session/SessionText.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Overloaded.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <unordered_map>

namespace vexmoor {
namespace {

}  // namespace

std::vector<SectionModel> PaletteSession::searchSections(const ParsedQuery& parsed) {
    return std::visit(
        Overloaded{
            [&](const ParsedQuery::SlashList& c) -> std::vector<SectionModel> {
                // A slash prefix that matches no command shows one message row quoting what was
                // typed, under the same "results" id as the other outcomes.
                if (c.matches.empty())
                    return {{.id = "results", .rows = {messageRow(L("Unknown command %@", c.typed))}}};
                // Each matching command becomes a row keyed "slash:" plus its token, so ids stay
                // distinct as long as the tokens are distinct.
                SectionModel section{.id = "slash"};
                for (const SlashCommandSpec& spec : c.matches)
                    section.rows.push_back({.id = "slash:" + spec.token,
                                            .kind = RowKind::slashCommand(spec),
                                            .icon = PaletteRow::Icon::slashCommand,
                                            .title = spec.token,
                                            .subtitle = SessionText::describe(spec),
                                            .acceptsLateAvailability = true});
                return {std::move(section)};
            },
            [&](const ParsedQuery::Command& c) { return commandSections(c.command, c.argument); },
            [&](const ParsedQuery::UnknownCommand& c) -> std::vector<SectionModel> {
                return {{.id = "results", .rows = {messageRow(L("Unknown command %@", c.token))}}};
            },
            [&](const ParsedQuery::Text& c) -> std::vector<SectionModel> {
                // Whitespace-only text counts as empty and shows the empty palette; the ranker
                // still gets the untrimmed text alongside the trimmed form.
                const std::string trimmed(unicode::trimmedHorizontalWhitespace(c.text));
                if (trimmed.empty()) return emptyPaletteSections();
                // Plain text that matches nothing shows an empty list, no message.
                return {{.id = "results", .rows = rank(c.text, SearchScope::all(), QueryFlavor::plain(), trimmed)}};
            },
        },
        parsed.value());
}

std::vector<SectionModel> PaletteSession::emptyPaletteSections() {
    const Ranker& ranker = currentRanker();
    // No search text is active on the empty palette, so clearing it here keeps lastSearchText_
    // from describing an earlier query.
    lastSearchText_.clear();
    // A run that replaced a given slot's plug-in is not offered again.
    std::optional<LastRun> run = engine_->lastRun();
    if (run && run->request.placement && run->request.placement->kind == PluginPlacement::Kind::replace) run.reset();
    std::optional<RecentRun> recent;
    // Only the reference and date of the last run reach the ranker as the recent run.
    if (run) recent = RecentRun{.ref = run->request.ref, .date = run->date};
    // The previous suggestions go back into the ranker and the new ones replace them, so each
    // empty palette is computed from the one before it.
    const EmptyPalette empty = ranker.emptyPalette(recent, previousSuggestions_, maxRecents);
    previousSuggestions_ = empty.suggestions;

    std::vector<SectionModel> sections;
    // The run-again section needs both the ranker's consent and a last run that survived the
    // replace filter above.
    if (empty.runAgain && run)
        sections.push_back({.id = "runAgain", .title = L("Run again"), .rows = {runAgainRow(*run, ranker.index())}});
    // A section is added only when at least one of its references still yields a row, so a list
    // whose items are all hidden leaves no empty heading.
    const auto addSection = [&](std::string id, std::string title, const std::vector<ItemRef>& refs) {
        SectionModel section{.id = std::move(id), .title = std::move(title)};
        for (const ItemRef& ref : refs)
            if (auto row = itemRow(ref, ranker.index(), false)) section.rows.push_back(std::move(*row));
        if (!section.rows.empty()) sections.push_back(std::move(section));
    };
    addSection("favorites", L("Favorites"), empty.favorites);
    addSection("suggestions", L("For this"), empty.suggestions);
    addSection("recent", L("Recent"), empty.recents);
    return sections;
}

std::vector<SectionModel> PaletteSession::listSections(const std::vector<ItemRef>& refs, const std::string& text,
                                                       const std::string& empty) {
    const Ranker& ranker = currentRanker();
    // Unlike on the empty palette, the text is recorded even when it is empty.
    lastSearchText_ = text;
    std::vector<RowModel> rows;
    // Without text every listed reference is shown in order, minus those itemRow rejects.
    if (text.empty()) {
        for (const ItemRef& ref : refs)
            if (auto row = itemRow(ref, ranker.index(), true)) rows.push_back(std::move(*row));
    } else {
        // The list keeps its own order; the text only filters it.
        const SearchScope scope = SearchScope::items({refs.begin(), refs.end()});
        // The limit equals the list size so every listed item can come back; an empty list asks
        // for 1 rather than 0.
        const std::vector<RankedResult> ranked = ranker.rank(text, scope, refs.empty() ? 1 : refs.size());
        std::unordered_map<ItemRef, const RankedResult*> byRef;
        // The pointers stay valid while ranked lives; for a duplicate reference the last result
        // wins.
        for (const RankedResult& result : ranked) byRef.insert_or_assign(result.ref, &result);
        const Library& library = engine_->library();
        for (const ItemRef& ref : refs) {
            const auto found = byRef.find(ref);
            // References the ranker did not return are filtered out, as are hidden ones, while
            // looping over refs keeps the list's order.
            if (found == byRef.end() || library.isHidden(ref)) continue;
            rows.push_back(rankedRow(ranker, *found->second, QueryFlavor::plain(), text));
        }
    }
    // An empty outcome always gets one message row: the caller's empty text when there is no
    // query, otherwise a no-match message naming the text.
    if (rows.empty()) rows.push_back(messageRow(text.empty() ? empty : L("Nothing matches %@", text)));
    return {{.id = "results", .rows = std::move(rows)}};
}

std::optional<RowModel> PaletteSession::itemRow(const ItemRef& ref, const SearchIndex& index,
                                                bool acceptsLateAvailability) const {
    // The ref index maps a reference to a position in items(); a missing entry or a hidden item
    // yields no row.
    const auto found = index.refIndex().find(ref);
    if (found == index.refIndex().end() || engine_->library().isHidden(ref)) return std::nullopt;
    const SearchItem& item = index.items()[static_cast<std::size_t>(found->second)];
    return RowModel{.id = ref.storageKey(),
                    .kind = RowKind::item(
                        {.ref = ref, .kind = item.kind, .title = item.title, .category = item.category}),
                    .icon = icon(item.kind, false),
                    .title = item.title,
                    .acceptsLateAvailability = acceptsLateAvailability};
}

RowModel PaletteSession::runAgainRow(const LastRun& run, const SearchIndex& index) const {
    const ItemRef& ref = run.request.ref;
    // The icon starts as slot or history by reference kind and is replaced by the item's own icon
    // when the index knows the item.
    PaletteRow::Icon rowIcon = ref.kind() == ItemRef::Kind::slot ? PaletteRow::Icon::slot : PaletteRow::Icon::history;
    if (const SearchItem* item = index.item(ref)) rowIcon = icon(item->kind, false);
    const std::int64_t times = run.request.times;
    // A count below 2 shows the bare title; times 3 gives the title followed by ×3. The "again:"
    // prefix keeps this id apart from the item row for the same reference.
    return {.id = "again:" + ref.storageKey(),
            .kind = RowKind::runAgain(run),
            .icon = rowIcon,
            .title = times < 2 ? run.title : L("%@ ×%d", run.title, times)};
}

RowModel PaletteSession::appActionRow(AppAction action) const {
    const ItemRef ref = ItemRef::app(action);
    if (auto row = itemRow(ref, engine_->searchIndex(), true)) return std::move(*row);
    // Named by a slash command, the action is offered even when the index
    // lacks it or the library hides it.
    std::string title = SearchIndexFactory::title(action);
    // The fallback row takes its title from the factory and has no category.
    return {.id = ref.storageKey(),
            .kind = RowKind::item({.ref = ref, .kind = SearchItem::Kind::app(action), .title = title}),
            .icon = PaletteRow::Icon::appAction,
            .title = title,
            .acceptsLateAvailability = true};
}

}  // namespace vexmoor
