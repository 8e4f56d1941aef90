/*
 * Answers selection and key-behaviour questions about what the session currently shows.
 * displayedSections is the source for every row lookup: it returns the stored sections, preceded
 * by a connection-warning section in plain search mode when a warning is set. Selection is kept as
 * a row id rather than an index, so it follows a row when sections are rebuilt and is simply not
 * found when that row disappears. behavior and panelActions build the same BehaviorContext and
 * pass it, with facts from makeFacts, to RowBehaviors.
 */
#include "PaletteCore/Session/PaletteSession.hpp"
#include "PaletteCore/Session/RowBehaviors.hpp"
#include "PaletteCore/Session/SessionText.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

namespace vexmoor {

// Facts are built fresh from the live context, the open snapshot, the engine and the lookup, so
// behaviours reflect the state at the moment of the call.
SessionFacts PaletteSession::makeFacts() { return SessionFacts::make(liveContext_, openSnapshot_, *engine_, lookup()); }

RowBehavior PaletteSession::behavior(const RowModel& row, const SessionFacts& facts) {
    // stackTop is null when no mode is stacked beneath the current one.
    const BehaviorContext context{.mode = mode_,
                                  .stackTop = stack_.empty() ? nullptr : &stack_.back().mode,
                                  .query = query_,
                                  .library = engine_->library(),
                                  .lookup = lookup()};
    return RowBehaviors::behavior(row, facts, context);
}

std::vector<PanelAction> PaletteSession::panelActions(const RowModel& row, const SessionFacts& facts) {
    const BehaviorContext context{.mode = mode_,
                                  .stackTop = stack_.empty() ? nullptr : &stack_.back().mode,
                                  .query = query_,
                                  .library = engine_->library(),
                                  .lookup = lookup()};
    return RowBehaviors::panelActions(row, facts, context);
}

// Delegates to RowBehaviors with the current query as the source of the prefix.
std::string PaletteSession::categoryCompletion(std::string_view name) const {
    return RowBehaviors::categoryCompletion(name, query_);
}

std::vector<SectionModel> PaletteSession::displayedSections() const {
    // Any other mode or flavor, or no warning, returns the stored sections unchanged.
    if (mode_.kind() != SessionMode::Kind::search || !(mode_.as<SessionMode::SearchCase>()->flavor == QueryFlavor::plain()) ||
        !shownWarning_)
        return sections_;
    const ConnectionState state = *shownWarning_;
    std::vector<SectionModel> sections;
    sections.reserve(sections_.size() + 1);
    sections.push_back({.id = "warning",
                        .rows = {RowModel{.id = "warn:" + std::string(toString(state)),
                                          .kind = RowKind::warning(state),
                                          .icon = PaletteRow::Icon::warning,
                                          .title = SessionText::warning(state),
                                          .subtitle = SessionText::warningHint(state),
                                          .acceptsLateAvailability = true}}});
    sections.insert(sections.end(), sections_.begin(), sections_.end());
    return sections;
}

std::vector<RowModel> PaletteSession::displayedRows() const {
    std::vector<RowModel> rows;
    // Rows are moved out of the temporary sections and flattened in display order.
    for (SectionModel& section : displayedSections())
        for (RowModel& row : section.rows) rows.push_back(std::move(row));
    return rows;
}

std::optional<RowModel> PaletteSession::selectedRow() const {
    if (!selectedRowID_) return std::nullopt;
    // A selected id that is no longer displayed gives no row, without clearing selectedRowID_.
    for (RowModel& row : displayedRows())
        if (row.id == *selectedRowID_) return std::move(row);
    return std::nullopt;
}

bool PaletteSession::select(std::string_view id) {
    for (const RowModel& row : displayedRows())
        if (row.id == id) {
            selectedRowID_ = row.id;
            return true;
        }
    // An unknown id leaves the selection as it was.
    return false;
}

void PaletteSession::moveSelection(std::int64_t delta, bool wraps) {
    const std::vector<RowModel> rows = displayedRows();
    if (rows.empty()) return;
    const auto count = static_cast<std::int64_t>(rows.size());
    std::optional<std::int64_t> current;
    if (selectedRowID_)
        for (std::int64_t i = 0; i < count; ++i)
            if (rows[static_cast<std::size_t>(i)].id == *selectedRowID_) {
                current = i;
                break;
            }
    // With no selection, moving up or by zero picks the last row and moving down the first.
    // Wrapping uses a double modulo so negative sums land in range: with 5 rows, current 0 and
    // delta -6, (-6 % 5 + 5) % 5 is 4. Without wrapping the target is clamped to the first or last
    // row.
    std::int64_t target = 0;
    if (!current)
        target = delta <= 0 ? count - 1 : 0;
    else if (wraps)
        target = ((*current + delta) % count + count) % count;
    else
        target = std::clamp<std::int64_t>(*current + delta, 0, count - 1);
    selectedRowID_ = rows[static_cast<std::size_t>(target)].id;
}

}  // namespace vexmoor
