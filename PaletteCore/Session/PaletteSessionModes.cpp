/*
 * Manages the session's modes and how its rows are rebuilt, and ranks search results through a
 * cached ranker. push and popFrame keep a stack of saved frames holding mode, query, sections and
 * selection, while rebuildRows fills sections_ for the current mode and then picks the default
 * selection. Ranking goes through rankerCache, which is rebuilt only when the engine holds a
 * different index or learning model. currentRanker sits on top of that cache and is reused until
 * it is dropped. Before opening, the cache can be built on a worker executor and then adopted on
 * the main executor, with weak pointers so that a session already destroyed is skipped.
 */
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <charconv>

namespace vexmoor {
namespace {

// Linear search of all rows by id.
bool hasRow(const std::vector<SectionModel>& sections, std::string_view id) {
    for (const SectionModel& section : sections)
        for (const RowModel& row : section.rows)
            if (row.id == id) return true;
    return false;
}

}  // namespace

// Picks a row icon from the item kind; a family always shows the family icon.
PaletteRow::Icon PaletteSession::icon(const SearchItem::Kind& kind, bool isFamily) {
    using Icon = PaletteRow::Icon;
    if (isFamily) return Icon::family;
    switch (kind.tag()) {
        case SearchItem::Kind::Case::command:
            switch (kind.as<SearchItem::Kind::CommandCase>()->kind) {
                case CommandKind::command:
                    return Icon::command;
                case CommandKind::cubaseMacro:
                    return Icon::cubaseMacro;
                case CommandKind::logicalPreset:
                case CommandKind::projectLogicalPreset:
                    return Icon::logicalPreset;
                case CommandKind::processPlugin:
                    return Icon::processPlugin;
            }
            // Reached only for a command kind not covered above.
            return Icon::command;
        case SearchItem::Kind::Case::plugin:
            return kind.as<SearchItem::Kind::PluginCase>()->isInstrument ? Icon::instrument : Icon::plugin;
        case SearchItem::Kind::Case::app:
            return Icon::appAction;
        case SearchItem::Kind::Case::userMacro:
            return Icon::userMacro;
        case SearchItem::Kind::Case::chain:
            return Icon::chain;
    }
    return Icon::command;
}

// Enters a mode, saving the current state as a frame, or the given frame instead, so that popFrame
// can return to it.
void PaletteSession::push(SessionMode mode, std::string query, std::optional<ModeFrame> restoring) {
    stack_.push_back(restoring ? std::move(*restoring)
                               : ModeFrame{.mode = mode_,
                                           .query = query_,
                                           .sections = sections_,
                                           .selectedRowID = selectedRowID_,
                                           .needsRebuild = false});
    mode_ = std::move(mode);
    query_ = std::move(query);
    ++queryRevision_;
    // Digits typed in the old mode must not run into a number in the new one.
    digitBuffer_.reset();
    rebuildRows();
}

// Restores the frame beneath; with an empty stack it does nothing.
void PaletteSession::popFrame() {
    if (stack_.empty()) return;
    ModeFrame frame = std::move(stack_.back());
    stack_.pop_back();
    mode_ = std::move(frame.mode);
    query_ = std::move(frame.query);
    ++queryRevision_;
    digitBuffer_.reset();
    if (mode_.isSlotMode()) {
        // The slots may have changed while the mode above was shown.
        rebuildRows();
        // The old selection is kept only if that row still exists after the rebuild.
        if (frame.selectedRowID && hasRow(sections_, *frame.selectedRowID)) selectedRowID_ = frame.selectedRowID;
        return;
    }
    // Frames marked for rebuild, such as the one saved under the slot manager, get fresh rows
    // instead of the stored ones.
    if (frame.needsRebuild) {
        rebuildRows();
        return;
    }
    // Otherwise the stored rows and selection come back as they were, without ranking again.
    sections_ = std::move(frame.sections);
    selectedRowID_ = std::move(frame.selectedRowID);
}

// Drops every saved frame and sets the plain search mode; the query, rows and selection are not
// touched here.
void PaletteSession::returnToRoot() {
    stack_.clear();
    mode_ = SessionMode::search(QueryFlavor::plain());
    digitBuffer_.reset();
}

void PaletteSession::enterSlotPicker(PickerTarget target) {
    push(SessionMode::slotPicker(std::move(target)), "", std::nullopt);
    // The push shows the rows from the current layout first; the refresh asks for the live slots
    // after that.
    refreshSlots();
}

// Opens the slot manager with the given text as its filter.
void PaletteSession::enterSlotManager(const std::string& filter) {
    // Leaving the manager shows the mode beneath afresh, without the
    // command text that opened it.
    ModeFrame frame{.mode = mode_, .query = "", .sections = {}, .selectedRowID = std::nullopt, .needsRebuild = true};
    // The prepared frame stands in for the current state, so the command text that opened the
    // manager is not saved.
    push(SessionMode::slotManager(), filter, std::move(frame));
    refreshSlots();
}

// Builds a parser from the first character of each non-empty configured prefix, falling back to
// "/" when none remains.
QueryParser PaletteSession::parser() const {
    QueryParser::Prefixes prefixes;
    for (const std::string& prefix : engine_->settings().palette.commandPrefixes)
        if (!prefix.empty()) prefixes.emplace(unicode::firstCharacter(prefix));
    if (prefixes.empty()) prefixes.emplace("/");
    return QueryParser(std::move(prefixes));
}

// In the slot picker the query only moves the selection; every other mode rebuilds its rows.
void PaletteSession::queryDidChange() {
    if (mode_.kind() == SessionMode::Kind::slotPicker)
        selectTypedSlot(query_);
    else
        rebuildRows();
    // Only search mode asks for availability of the visible commands and for slot data when slots
    // are shown.
    if (mode_.kind() == SessionMode::Kind::search) {
        requestAvailability(visibleCommandKeys());
        requestSlotsIfShown();
    }
}

// Selects the slot typed as digits, e.g. " 12 " selects slot:12; any non-digit character leaves
// the selection alone.
void PaletteSession::selectTypedSlot(std::string_view text) {
    const std::string_view digits = unicode::trimmedHorizontalWhitespace(text);
    if (digits.empty()) return;
    for (const char c : digits)
        if (c < '0' || c > '9') return;
    std::uint64_t slot = 0;
    // A number too large for the type makes from_chars fail, and nothing is selected.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), slot).ec != std::errc()) return;
    select("slot:" + std::to_string(slot));
}

// Recomputes sections_ for the current mode, records a connection warning whenever the engine is
// not connected, and resets the selection to the default.
void PaletteSession::rebuildRows() {
    const ConnectionState connection = engine_->status().connection;
    shownWarning_ = connection == ConnectionState::connected ? std::nullopt : std::optional(connection);
    switch (mode_.kind()) {
        case SessionMode::Kind::slotPicker:
            sections_ = {{.id = "slots", .rows = slotRows()}};
            break;
        case SessionMode::Kind::actions: {
            std::vector<RowModel> rows = actionRows(mode_.as<SessionMode::ActionsCase>()->row);
            // An empty panel shows a message quoting the query instead.
            if (rows.empty()) rows.push_back(messageRow(L("No action matches %@", query_)));
            sections_ = resultSections(std::move(rows));
            break;
        }
        case SessionMode::Kind::input:
        case SessionMode::Kind::naming: {
            const bool naming = mode_.kind() == SessionMode::Kind::naming;
            // Input and naming modes show one entry row and differ only in its icon.
            sections_ = {{.id = "entry",
                          .rows = {RowModel{.id = "entry",
                                            .kind = RowKind::entry(),
                                            .icon = naming ? PaletteRow::Icon::userMacro : PaletteRow::Icon::action,
                                            .acceptsLateAvailability = true}}}};
            break;
        }
        case SessionMode::Kind::slotManager: {
            std::vector<RowModel> rows = managerRows();
            if (rows.empty()) rows.push_back(messageRow(L("No slot matches %@", query_)));
            sections_ = resultSections(std::move(rows));
            break;
        }
        case SessionMode::Kind::search: {
            const QueryFlavor flavor = mode_.as<SessionMode::SearchCase>()->flavor;
            // Slot and replacing flavors both search plug-ins for the flavor's slot number.
            if (flavor.kind == QueryFlavor::Kind::slot || flavor.kind == QueryFlavor::Kind::replacing) {
                // The plug-in search for one slot; slot 0 is an instrument's.
                const std::string text(unicode::trimmedHorizontalWhitespace(query_));
                // The untrimmed query is ranked; the trimmed text is used only as the learning
                // query and in the message.
                std::vector<RowModel> rows =
                    rank(query_, flavor.number == 0 ? SearchScope::instruments() : SearchScope::fxPlugins(), flavor,
                         text.empty() ? std::nullopt : std::optional(text));
                if (rows.empty()) rows.push_back(messageRow(L("No plug-in matches %@", text)));
                sections_ = resultSections(std::move(rows));
                break;
            }
            // The parser is rebuilt from the settings on each rebuild.
            const ParsedQuery parsed = parser().parse(query_);
            if (const auto* command = parsed.as<ParsedQuery::Command>())
                if (command->command.kind() == SlashCommand::Kind::slots) {
                    // The push has rebuilt the rows and chosen the selection.
                    enterSlotManager(command->argument);
                    return;
                }
            // Every other parsed query goes to searchSections.
            sections_ = searchSections(parsed);
            break;
        }
    }
    // Every mode except the switch to the slot manager ends here with the default selection.
    selectedRowID_ = defaultSelectedRowID();
}

// In the slot picker, picks the slot named by the default target setting if that row exists;
// otherwise, and in every other mode, the first row.
std::optional<std::string> PaletteSession::defaultSelectedRowID() const {
    if (mode_.kind() == SessionMode::Kind::slotPicker) {
        const SlotLayout layout(liveContext_.slots, engine_->insertSlotCount());
        const SlotLayout::Target target = layout.target(engine_->settings().plugins.defaultTarget);
        if (target.kind == SlotLayout::Target::Kind::slot) {
            std::string id = "slot:" + std::to_string(target.slotNumber);
            // A target slot beyond the listed rows falls through to the first row.
            if (hasRow(sections_, id)) return id;
        }
        // The instrument slot only when the target names it.
        for (const SectionModel& section : sections_)
            for (const RowModel& row : section.rows)
                if (row.id != "slot:0") return row.id;
        return std::nullopt;
    }
    // Empty sections are skipped, so the first row of the first non-empty section is chosen.
    for (const SectionModel& section : sections_)
        if (!section.rows.empty()) return section.rows.front().id;
    return std::nullopt;
}

// When learning is off, noLearning_ is returned, so the cache compares against it and not the
// engine's model.
std::shared_ptr<const LearningModel> PaletteSession::rankedModel() const {
    return engine_->settings().learning.enabled ? engine_->sharedLearning() : noLearning_;
}

bool PaletteSession::isRankerCacheCurrent() const {
    // Current means a cache exists and was built over the engine's present index and the model
    // chosen by the learning setting.
    return rankerCache_ && rankerCache_->isOver(engine_->sharedSearchIndex(), rankedModel());
}

RankerCache& PaletteSession::rankerCache() {
    // The engine replaces its index and model on a change and never alters
    // them, so the cache shares them and is made again only when the engine
    // holds another: a library or content change, whose index follows
    // later, makes it once, when that index is in place.
    if (!isRankerCacheCurrent())
        rankerCache_ = RankerCache::madeFrom(rankerCache_.get(), engine_->sharedSearchIndex(), rankedModel());
    // The cache returned may be a new one, so callers must not hold a reference across a change of
    // index or model.
    return *rankerCache_;
}

// Posts prepareOpening at most once until it runs; the flag coalesces repeated requests.
void PaletteSession::prepareOpeningSoon() {
    if (openingPreparationPosted_) return;
    openingPreparationPosted_ = true;
    // The weak pointer lets a session destroyed before the task runs be skipped.
    executor_.post([weak = weak_from_this()] {
        if (auto session = weak.lock()) session->prepareOpening();
    });
}

void PaletteSession::prepareOpening() {
    // Cleared first so a later request can post again.
    openingPreparationPosted_ = false;
    if (isStopped_) return;
    // While closed with a stale cache and a worker available, the cache is built off the main
    // executor; otherwise it is brought up to date and prepared here.
    if (preparer_ && !isOpen_ && !isRankerCacheCurrent()) {
        prepareRankerCacheAside();
    } else {
        RankerCache& cache = rankerCache();
        cache.prepareHighlights();
        cache.prepareContext(RankingContext::from(engine_->context()), ContextRules::standard(),
                             StaticPriors::standard(), ColdStartTable::standard());
    }
    // Each path ends with lookup.
    lookup();
}

void PaletteSession::prepareRankerCacheAside() {
    // What comes from the index alone is taken over only from a cache whose
    // titles are split: the main thread then only reads those parts of it
    // meanwhile.
    std::shared_ptr<const RankerCache> previous;
    if (rankerCache_ && rankerCache_->hasHighlights()) previous = rankerCache_;
    // The index, model and context are captured now, so the worker builds for the state at posting
    // time.
    preparer_->post([weak = weak_from_this(), &main = executor_, previous = std::move(previous),
                     index = engine_->sharedSearchIndex(), model = rankedModel(),
                     context = RankingContext::from(engine_->context())]() mutable {
        auto cache = RankerCache::madeFrom(previous.get(), std::move(index), std::move(model));
        // Released before the rest of the work, so the old cache is not kept alive longer than
        // needed.
        previous.reset();
        cache->prepareHighlights();
        cache->prepareContext(context, ContextRules::standard(), StaticPriors::standard(),
                              ColdStartTable::standard());
        // The finished cache is handed back on the main executor, where adoptRankerCache checks
        // it.
        main.post([weak = std::move(weak), cache = std::move(cache)]() mutable {
            if (auto session = weak.lock()) session->adoptRankerCache(std::move(cache));
        });
    });
}

// Takes a cache built aside only if the session is running, still lacks a current cache, and the
// new one matches the engine's present index and model.
void PaletteSession::adoptRankerCache(std::shared_ptr<RankerCache> cache) {
    if (isStopped_ || isRankerCacheCurrent() || !cache->isOver(engine_->sharedSearchIndex(), rankedModel())) return;
    // The memoized ranker is dropped before the cache is replaced, since it was made from the
    // previous cache.
    lastRanker_.reset();
    // The tables it replaces go on the worker too: freeing them takes about
    // as long as making them.
    preparer_->post([stale = std::exchange(rankerCache_, std::move(cache))] {});
}

// Returns the memoized ranker, building it from the current cache, the context captured at
// opening, the favorites, availability and the current time.
Ranker& PaletteSession::currentRanker() {
    if (lastRanker_) return *lastRanker_;
    lastRanker_.emplace(rankerCache(), RankingContext::from(openSnapshot_), engine_->library().favorites,
                        Availability{.disabled = availabilityDisabled_, .isReliable = availabilityReliable_}, now_(),
                        ContextRules::standard(), StaticPriors::standard(), ColdStartTable::standard());
    return *lastRanker_;
}

RowModel PaletteSession::rankedRow(const Ranker& ranker, const RankedResult& result, QueryFlavor flavor,
                                   std::optional<std::string> learningQuery) const {
    // result.item indexes the ranker's item list.
    const SearchItem& item = ranker.index().items()[static_cast<std::size_t>(result.item)];
    ItemRow row{.ref = result.ref,
                .kind = item.kind,
                .title = result.title,
                .category = item.category,
                .flavor = flavor,
                .query = std::move(learningQuery)};
    // A single item's row id is its storage key.
    std::string id = result.ref.storageKey();
    if (result.family) {
        for (const std::int32_t member : result.family->members)
            row.familyMembers.push_back(ranker.index().items()[static_cast<std::size_t>(member)].ref);
        row.familyLabel = result.family->label;
        // A family led by a command gets a "fam:" id, so it differs from the row of that command
        // alone.
        if (const CommandKey* key = result.ref.commandKey()) id = "fam:" + key->category + "/" + key->name;
    }
    bool isLearned = false;
    // A row is marked learned only when learning and query memory together reach the threshold and
    // the item, or any family member, has a recorded last run.
    if (result.breakdown.learning + result.breakdown.queryMemory >= learnedThreshold) {
        // The ranker's model is the engine's when learning is on, else empty.
        const auto& lastRuns = ranker.model().lastRuns();
        if (row.familyMembers.empty())
            isLearned = lastRuns.contains(result.ref.storageKey());
        else
            for (const ItemRef& member : row.familyMembers)
                if (lastRuns.contains(member.storageKey())) {
                    isLearned = true;
                    break;
                }
    }
    // The family icon follows from members actually listed, not from the result alone.
    const bool isFamily = !row.familyMembers.empty();
    return {.id = std::move(id),
            .kind = RowKind::item(std::move(row)),
            .icon = icon(item.kind, isFamily),
            .title = result.title,
            .highlights = result.highlights,
            .isLearned = isLearned,
            .isDimmed = result.isDimmed,
            .acceptsLateAvailability = true};
}

// Ranks the text in the scope with at most rankLimit results, records the text as the last search,
// and turns each visible result into a row.
std::vector<RowModel> PaletteSession::rank(std::string_view text, const SearchScope& scope, QueryFlavor flavor,
                                           std::optional<std::string> learningQuery) {
    // A reference, so ranking reuses the memoized ranker.
    const Ranker& ranker = currentRanker();
    lastSearchText_ = std::string(text);
    const Library& library = engine_->library();
    const std::vector<RankedResult> results = ranker.rank(text, scope, rankLimit);
    std::vector<RowModel> rows;
    rows.reserve(results.size());
    // Hidden results leave gaps; the list is not topped up.
    for (const RankedResult& result : results)
        if (!library.isHidden(result.ref)) rows.push_back(rankedRow(ranker, result, flavor, learningQuery));
    return rows;
}

}  // namespace vexmoor
