/*
 * Builds the rows and sections shown for slash commands, category browsing, key-binding and
 * free-key lookups, the slot lists and the action panel of the palette session. commandSections
 * parses each command's argument and dispatches it to a search through rank, to a fixed command
 * row, or to a helper further down the file. When there is nothing to show, most paths return a
 * single message row built with messageRow and resultSections. The slot helpers build their rows
 * from the engine's reported slot count and the session's live track context.
 */
#include "PaletteCore/Search/TextNormalizer.hpp"
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteCore/Session/SessionText.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

// Wraps one text in a message row so callers can return it as a whole result list.
std::vector<SectionModel> message(std::string text) { return resultSections({messageRow(std::move(text))}); }

// The rows, or the message standing in for none.
std::vector<SectionModel> resultsOr(std::vector<RowModel> rows, const std::string& emptyMessage) {
    // A ranked search that finds nothing still yields one row, so the list is never empty and the
    // user sees why.
    if (rows.empty()) rows.push_back(messageRow(emptyMessage));
    return resultSections(std::move(rows));
}

// Only instrument, sampler and drum tracks have a slot 0 for their instrument; with no track in
// the context, there is none.
bool isInstrumentTrack(const ContextSnapshot& context) {
    if (!context.track) return false;
    const TrackKind kind = context.track->kind;
    return kind == TrackKind::instrument || kind == TrackKind::sampler || kind == TrackKind::drum;
}

// Plain substring test; callers normalize both sides first.
bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

}  // namespace

// Maps one parsed slash command and its raw argument to the sections to show; rows that act on a
// slot take the command's number, or 0 when it has none.
std::vector<SectionModel> PaletteSession::commandSections(const SlashCommand& command, const std::string& argument) {
    using Kind = SlashCommand::Kind;
    const std::string t(unicode::trimmedHorizontalWhitespace(argument));
    // An empty argument passes no learning query, so learning is never keyed on empty text.
    const std::optional<std::string> lq = t.empty() ? std::nullopt : std::optional(t);
    const std::int64_t n = command.number().value_or(0);
    // When learning is off, an empty model stands in, so history and most-used lists come out
    // empty instead of showing stale data.
    const auto model = [&]() -> const LearningModel& {
        static const LearningModel none;
        return engine_->settings().learning.enabled ? engine_->learning() : none;
    };
    switch (command.kind()) {
        case Kind::pluginSlot: {
            std::vector<RowModel> rows;
            const std::string normalized = TextNormalizer::normalize(t);
            // The word is matched both as typed in English and in its localized form, after
            // normalization on both sides.
            if (normalized == "clear" || normalized == TextNormalizer::normalize(L("clear")))
                rows.push_back({.id = "clear:" + std::to_string(n),
                                .kind = RowKind::clearSlot(n),
                                .icon = PaletteRow::Icon::emptySlot,
                                .acceptsLateAvailability = true});
            // The plug-ins are still searched with the text.
            std::vector<RowModel> ranked = rank(t, SearchScope::fxPlugins(), QueryFlavor::slot(n), lq);
            // The clear row, when present, stays first, ahead of the ranked plug-ins.
            std::move(ranked.begin(), ranked.end(), std::back_inserter(rows));
            return resultsOr(std::move(rows), L("No plug-in matches %@", t));
        }
        case Kind::bypassSlot:
            return resultSections({slotCommandRow(SlotAction::toggleBypass, n)});
        case Kind::openSlotEditor:
            return resultSections({slotCommandRow(SlotAction::toggleEditor, n)});
        case Kind::removeSlot:
            return resultSections({slotCommandRow(SlotAction::clear, n)});
        case Kind::repeatTimes:
            // The number is echoed in the prompt, e.g. "Type what to run 3 times" for n = 3 and
            // the singular form for n = 1.
            if (t.empty()) return message(L(plural(n, "Type what to run %d time", "Type what to run %d times"), n));
            return resultSections(rank(t, SearchScope::all(), QueryFlavor::times(n), t));
        case Kind::app:
            return resultSections({appActionRow(*command.appAction())});
        case Kind::category:
            return categorySections(argument);
        case Kind::plugins:
            return resultsOr(rank(t, SearchScope::fxPlugins(), QueryFlavor::plain(), lq), L("No plug-in matches %@", t));
        case Kind::instruments:
            return resultsOr(rank(t, SearchScope::instruments(), QueryFlavor::plain(), lq),
                             L("No instrument matches %@", t));
        // An empty result here is expected, since rebuildRows switches to the slot manager before
        // this list would be shown.
        case Kind::slots:
            // The slot manager opens instead (rebuildRows).
            return {};
        case Kind::chains:
            // With no text, an empty result means no chains exist at all, so the message says so
            // instead of quoting an empty query.
            return resultsOr(rank(t, SearchScope::chains(), QueryFlavor::plain(), lq),
                             t.empty() ? L("No chains yet") : L("No chain matches %@", t));
        case Kind::macros:
            return resultsOr(rank(t, SearchScope::macros(), QueryFlavor::plain(), lq), L("No macro matches %@", t));
        case Kind::favorites: {
            const std::vector<ItemRef> favorites = engine_->library().favorites;
            // The favorites are copied before listSections filters them by the text.
            return listSections(favorites, t, L("No favorites yet: ⌘D adds the selected row"));
        }
        case Kind::history:
            // The list is capped at rankLimit entries before the text filter is applied.
            return listSections(model().recentItems(rankLimit), t, L("Nothing has run yet"));
        case Kind::top:
            return listSections(model().mostUsed(rankLimit), t, L("Nothing has run yet"));
        case Kind::keyBinding:
            return keyBindingSections(t);
        case Kind::freeKeys:
            return freeKeySections(t);
    }
    return {};
}

// Handles the category command: no argument lists every category, and otherwise categoryFilter
// splits the argument into matching categories and leftover search text.
std::vector<SectionModel> PaletteSession::categorySections(const std::string& argument) {
    const SearchIndex& index = engine_->searchIndex();
    const std::string t(unicode::trimmedHorizontalWhitespace(argument));
    // The full list keeps the order in which the index returns its categories.
    if (t.empty()) return {categoryList(index.categories(), index)};
    // The untrimmed argument is passed, so categoryFilter sees exactly what was typed.
    SearchIndex::CategoryFilter filter = index.categoryFilter(argument);
    if (filter.categories.empty()) return message(L("No category matches %@", t));
    // Several matching categories and no further text leave nothing to rank, so the matches are
    // offered as a sorted list to pick from.
    if (filter.text.empty() && filter.categories.size() > 1) {
        std::vector<std::string> names(filter.categories.begin(), filter.categories.end());
        std::sort(names.begin(), names.end(), unicode::less);
        return {categoryList(names, index)};
    }
    // With one category and no text, its commands, unranked by any query.
    const std::optional<std::string> learningQuery =
        filter.text.empty() ? std::nullopt : std::optional(filter.text);
    // Several categories with text, or one category with or without text, all rank within just
    // those categories.
    std::vector<RowModel> rows = rank(filter.text, SearchScope::categories(std::move(filter.categories)),
                                      QueryFlavor::plain(), learningQuery);
    return resultsOr(std::move(rows), L("Nothing matches %@", filter.text));
}

// Each category row carries its name as the row kind and shows how many index items it holds, e.g.
// "12 commands".
SectionModel PaletteSession::categoryList(const std::vector<std::string>& names, const SearchIndex& index) const {
    SectionModel section{.id = "categories", .title = L("Categories")};
    section.rows.reserve(names.size());
    for (const std::string& name : names) {
        const std::size_t count = index.itemsInCategory(name).size();
        section.rows.push_back({.id = "cat:" + name,
                                .kind = RowKind::category(name),
                                .icon = PaletteRow::Icon::slashCommand,
                                .title = name,
                                .subtitle = L(plural(count, "%d command", "%d commands"), count),
                                .acceptsLateAvailability = true});
    }
    return section;
}

// Looks up which commands are bound to a typed combination such as "cmd+shift+z": the modifiers
// are read first and the rest must name a single key.
std::vector<SectionModel> PaletteSession::keyBindingSections(const std::string& text) const {
    if (text.empty()) return message(L("Type a combination, e.g. cmd+shift+z"));
    const ShortcutQuery::ModifierScan scan = ShortcutQuery::consumeModifiers(text);
    const std::optional<std::string> key = scan.rest ? ShortcutQuery::keyName(*scan.rest) : std::nullopt;
    // Text with nothing after the modifiers, or an unknown key name, is rejected here.
    if (!key) return message(L("Not a key combination: %@", text));
    // A one-letter key is looked up in upper case.
    const KeyStroke stroke(scan.modifiers, *key);
    const SearchIndex& index = engine_->searchIndex();
    std::vector<RowModel> rows;
    // Commands that do not resolve to an item row in the current index are skipped.
    for (const Command& command : engine_->shortcutIndex().commandsBoundTo(stroke))
        if (auto row = itemRow(ItemRef::command(command.key), index, true)) rows.push_back(std::move(*row));
    const std::string shown = ShortcutFormatter::display(stroke);
    // The message shows the stroke in display form, not as typed.
    if (rows.empty()) return message(L("No command uses %@", shown));
    return {{.id = "results", .title = shown, .rows = std::move(rows)}};
}

// Lists the key strokes that nothing uses with the typed modifiers; any text after the modifiers
// is refused.
std::vector<SectionModel> PaletteSession::freeKeySections(const std::string& text) const {
    const ShortcutQuery::ModifierScan scan = ShortcutQuery::consumeModifiers(text);
    if (scan.rest) return message(L("Type modifiers, e.g. cmd+shift"));
    const std::vector<KeyStroke> strokes = engine_->shortcutIndex().freeStrokes(scan.modifiers);
    // The message names the modifiers in display form.
    if (strokes.empty()) return message(L("Every combination with %@ is taken", ShortcutFormatter::display(scan.modifiers)));
    SectionModel section{.id = "results", .title = L("Free in Cubase")};
    section.rows.reserve(strokes.size());
    // Each row id uses the host notation of its stroke, so ids differ per stroke.
    for (const KeyStroke& stroke : strokes)
        section.rows.push_back({.id = "free:" + stroke.cubaseNotation(),
                                .kind = RowKind::freeStroke(stroke),
                                .icon = PaletteRow::Icon::action,
                                .title = ShortcutFormatter::display(stroke),
                                .acceptsLateAvailability = true});
    return {std::move(section)};
}

// Builds one row per addressable insert slot: slot 0 for the instrument when the track has one,
// then slots 1 through the clamped count.
std::vector<RowModel> PaletteSession::slotRows() const {
    std::vector<std::int64_t> indices;
    if (isInstrumentTrack(liveContext_)) indices.push_back(0);
    // No request can address a slot above the highest, whatever is reported.
    const std::int64_t count = std::min(engine_->insertSlotCount(), PaletteEngineAPI::maxInsertSlotCount);
    // A count of 0 or less adds no numbered slots.
    for (std::int64_t slot = 1; slot <= count; ++slot) indices.push_back(slot);
    std::vector<RowModel> rows;
    rows.reserve(indices.size());
    for (const std::int64_t slot : indices)
        rows.push_back({.id = "slot:" + std::to_string(slot),
                        .kind = RowKind::slot(slot),
                        .icon = PaletteRow::Icon::emptySlot,
                        .title = slot == 0 ? L("Instrument") : L("Slot %d", slot),
                        .acceptsLateAvailability = true});
    return rows;
}

// The slot manager's rows, filtered by its query.
std::vector<RowModel> PaletteSession::managerRows() const {
    std::vector<RowModel> rows = slotRows();
    const std::string_view filter = unicode::trimmedHorizontalWhitespace(query_);
    if (filter.empty()) return rows;
    // Every row from slotRows is a slot row, so this cast has a value for each row here.
    const auto slotOf = [](const RowModel& row) { return row.kind.as<RowKind::SlotCase>()->slot; };
    // An all-digit filter matches slot numbers by prefix: "1" keeps slots 1 and 10 onward but not
    // 0, and "12" keeps only 12.
    if (std::all_of(filter.begin(), filter.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::erase_if(rows, [&](const RowModel& row) { return !std::to_string(slotOf(row)).starts_with(filter); });
        return rows;
    }
    // Any other filter matches, after normalization, either the plug-in in the slot or the row
    // title, such as "Slot 3" or "Instrument".
    const std::string needle = TextNormalizer::normalize(filter);
    const SlotLayout layout(liveContext_.slots, engine_->insertSlotCount());
    std::erase_if(rows, [&](const RowModel& row) {
        const auto occupant = layout.occupant(slotOf(row));
        const std::string name = occupant ? TextNormalizer::normalize(occupant->pluginName) : std::string();
        // Empty slots have no plug-in name, so only their title can match.
        return !contains(name, needle) && !contains(TextNormalizer::normalize(row.title), needle);
    });
    return rows;
}

// Builds the action panel for a row, keeping only actions whose shown title contains the
// normalized query.
std::vector<RowModel> PaletteSession::actionRows(const RowModel& row) {
    const std::string needle = TextNormalizer::normalize(query_);
    std::optional<ItemRef> item;
    if (const ItemRow* itemRow = row.kind.itemRow()) item = itemRow->ref;
    // A run-again row stands for the item it last ran, unless that was a slot, which cannot be a
    // favorite.
    if (const auto* again = row.kind.as<RowKind::RunAgainCase>())
        if (again->lastRun.request.ref.kind() != ItemRef::Kind::slot) item = again->lastRun.request.ref;
    const auto& favorites = engine_->library().favorites;
    // Whether the item is a favorite decides which title the favorite action shows.
    const bool isFavorite = item && std::find(favorites.begin(), favorites.end(), *item) != favorites.end();
    const ItemRow* itemRow = row.kind.itemRow();
    // Chain rows get their own wording for some actions.
    const bool isChain = itemRow && itemRow->kind.tag() == SearchItem::Kind::Case::chain;
    std::vector<RowModel> rows;
    for (const PanelAction action : panelActions(row, makeFacts())) {
        std::string title = SessionText::panelTitle(action, isFavorite, isChain);
        if (!needle.empty() && !contains(TextNormalizer::normalize(title), needle)) continue;
        rows.push_back({.id = "act:" + std::string(toString(action)),
                        .kind = RowKind::panelAction(action),
                        .icon = PaletteRow::Icon::action,
                        .title = std::move(title),
                        .acceptsLateAvailability = true});
    }
    return rows;
}

// The id holds both action and slot, so the same action on different slots gives distinct rows.
RowModel PaletteSession::slotCommandRow(SlotAction action, std::int64_t slot) const {
    return {.id = "slotcmd:" + std::string(toString(action)) + ":" + std::to_string(slot),
            .kind = RowKind::slotCommand(action, slot),
            .icon = action == SlotAction::clear ? PaletteRow::Icon::emptySlot : PaletteRow::Icon::slot,
            .acceptsLateAvailability = true};
}

}  // namespace vexmoor
