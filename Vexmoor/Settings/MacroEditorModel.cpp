/*
 * Holds one macro's edits as rows, each carrying a throwaway UUID so the selection follows a row
 * through reorders and copies. Every edit builds a new row vector and hands it to setSteps.
 * setSteps and the other setters store a value and fire didChange only when it differs. Edits that
 * also move the selection call setSelection after setSteps. macro() and isDirty compare the rows'
 * steps, not their ids, with the saved copy, and problems hands the steps to MacroValidation.
 */
#include "Vexmoor/Settings/MacroEditorModel.hpp"

#include "PaletteCore/Support/Unicode.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"

#include <algorithm>

namespace vexmoor {

namespace {

// Each call draws new ids, so rows rebuilt from the same steps never compare equal to the old
// rows.
std::vector<EditableStep> freshRows(const std::vector<MacroStep>& steps) {
    std::vector<EditableStep> rows;
    rows.reserve(steps.size());
    for (const MacroStep& step : steps) rows.push_back({UUID::random(), step});
    return rows;
}

}  // namespace

// An existing macro's steps are taken as given. Only later inserts and updates pass through
// clamped.
MacroEditorModel::MacroEditorModel(const std::optional<UserMacro>& macro)
    : id_(macro ? macro->id : UUID::random()),
      name_(macro ? macro->name : std::string()),
      steps_(macro ? freshRows(macro->steps) : std::vector<EditableStep>()),
      saved_(macro) {}

void MacroEditorModel::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    changed(Field::name);
}

void MacroEditorModel::setSelection(std::optional<UUID> selection) {
    if (selection == selection_) return;
    selection_ = selection;
    changed(Field::selection);
}

void MacroEditorModel::setSaved(std::optional<UserMacro> saved) {
    if (saved == saved_) return;
    saved_ = std::move(saved);
    changed(Field::saved);
}

void MacroEditorModel::setSteps(std::vector<EditableStep> steps) {
    if (steps == steps_) return;
    steps_ = std::move(steps);
    changed(Field::steps);
}

UserMacro MacroEditorModel::macro() const {
    // The name is trimmed here, so a name of only blanks saves as empty.
    UserMacro macro{.id = id_, .name = std::string(unicode::trimmedHorizontalWhitespace(name_)), .steps = {}};
    macro.steps.reserve(steps_.size());
    for (const EditableStep& row : steps_) macro.steps.push_back(row.step);
    return macro;
}

bool MacroEditorModel::isDirty() const {
    // Compares through macro(), so blanks added around an unchanged name do not make a saved macro
    // dirty.
    if (saved_) return macro() != *saved_;
    // A new macro counts as dirty once it has a non-blank name or any row.
    return !unicode::trimmedHorizontalWhitespace(name_).empty() || !steps_.empty();
}

std::vector<MacroProblem> MacroEditorModel::problems(const ItemLookup& directory, const Library& library) const {
    std::vector<MacroStep> steps;
    steps.reserve(steps_.size());
    for (const EditableStep& row : steps_) steps.push_back(row.step);
    // The untrimmed name is passed; validation trims it itself.
    return MacroValidation::problems(name_, steps, id_, directory, library);
}

std::optional<std::size_t> MacroEditorModel::position(const UUID& row) const {
    // A linear search by row id. nullopt means the row is gone, which makes every row edit below a
    // no-op.
    const auto found = std::ranges::find(steps_, row, &EditableStep::id);
    if (found == steps_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - steps_.begin());
}

void MacroEditorModel::revert() {
    if (!saved_) return;
    setName(saved_->name);
    // The fresh ids make the rows differ from the current ones, so a steps change is reported even
    // when the steps themselves match.
    setSteps(freshRows(saved_->steps));
    setSelection(std::nullopt);
}

void MacroEditorModel::insert(const std::vector<MacroStep>& steps) {
    if (steps.empty()) return;
    std::vector<EditableStep> rows = steps_;
    const auto selected = selection_ ? position(*selection_) : std::nullopt;
    // A selection naming a row that no longer exists counts as no selection, so the new steps go
    // to the end.
    std::size_t at = selected ? *selected + 1 : rows.size();
    UUID last;
    for (const MacroStep& step : steps) {
        last = UUID::random();
        // at advances after each insert, so the steps keep their given order. With rows A B and A
        // selected, inserting X Y gives A X Y B and selects Y.
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at++), {last, MacroValidation::clamped(step)});
    }
    setSteps(std::move(rows));
    setSelection(last);
}

void MacroEditorModel::add(const ItemRef& ref, PluginPlacement placement) {
    // A plug-in reference becomes an insertion step with the given placement; any other reference
    // becomes an item run once.
    if (const auto* plugin = ref.as<ItemRef::PluginRef>())
        insert({MacroStep::plugin(plugin->uid, placement)});
    else
        insert({MacroStep::item(ref, 1)});
}

void MacroEditorModel::update(const UUID& row, const MacroStep& step) {
    const auto at = position(row);
    if (!at) return;
    std::vector<EditableStep> rows = steps_;
    // The row keeps its id, so a selection on it stays.
    rows[*at].step = MacroValidation::clamped(step);
    setSteps(std::move(rows));
}

void MacroEditorModel::duplicate(const UUID& row) {
    const auto at = position(row);
    if (!at) return;
    std::vector<EditableStep> rows = steps_;
    const UUID copy = UUID::random();
    // The copy gets its own id, so it can be selected apart from the original.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(*at + 1), {copy, rows[*at].step});
    setSteps(std::move(rows));
    setSelection(copy);
}

void MacroEditorModel::remove(const UUID& row) {
    const auto at = position(row);
    if (!at) return;
    std::vector<EditableStep> rows = steps_;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*at));
    setSteps(std::move(rows));
    // The selection survives when a different row was removed.
    if (selection_ == row) setSelection(std::nullopt);
}

void MacroEditorModel::move(const UUID& row, std::int64_t offset) {
    const auto at = position(row);
    if (!at) return;
    const auto target = static_cast<std::int64_t>(*at) + offset;
    // A target past either end is ignored, e.g. moving the first row by -1. Only the two rows
    // trade places; the rows between them do not shift.
    if (target < 0 || target >= static_cast<std::int64_t>(steps_.size())) return;
    std::vector<EditableStep> rows = steps_;
    std::swap(rows[*at], rows[static_cast<std::size_t>(target)]);
    setSteps(std::move(rows));
}

void MacroEditorModel::move(const std::set<std::size_t>& offsets, std::size_t destination) {
    std::vector<EditableStep> moved, kept;
    std::size_t before = 0;  // moved rows above the destination
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (offsets.contains(i)) {
            moved.push_back(steps_[i]);
            if (i < destination) ++before;
        } else {
            kept.push_back(steps_[i]);
        }
    }
    // Offsets that match no row leave nothing to move, and no change is reported.
    if (moved.empty()) return;
    // destination counts rows before the move, so the moved rows above it are subtracted to give
    // an index among the kept rows. With rows A B C D, moving {0} to 3 keeps B C D, before is 1,
    // at is 2, and the result is B C A D. min caps a destination past the end.
    const std::size_t at = std::min(destination, steps_.size()) - before;
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), moved.begin(), moved.end());
    setSteps(std::move(kept));
}

}  // namespace vexmoor
