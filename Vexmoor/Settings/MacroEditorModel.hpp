#pragma once

#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexmoor {

class ItemLookup;
struct Library;
struct MacroProblem;

// One row of the macro editor. The id is the row's identity in lists and in
// the selection; it is never saved.
struct EditableStep {
    UUID id;
    MacroStep step;

    friend bool operator==(const EditableStep&, const EditableStep&) = default;
};

// The editable state of one user macro: name, steps, selected row and the
// version last saved. It edits values only: the Macros tab saves `macro()`
// through the engine and stores the result in `saved`. Step values are
// brought into range on the way in. Main thread only; not thread safe.
class MacroEditorModel {
public:
    enum class Field { name, steps, selection, saved };
    // Called after a field took a different value.
    std::function<void(Field)> didChange;

    // A new macro, with a new id, when none is given.
    explicit MacroEditorModel(const std::optional<UserMacro>& macro = std::nullopt);

    const UUID& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::vector<EditableStep>& steps() const { return steps_; }
    const std::optional<UUID>& selection() const { return selection_; }
    const std::optional<UserMacro>& saved() const { return saved_; }

    void setName(std::string name);
    void setSelection(std::optional<UUID> selection);
    void setSaved(std::optional<UserMacro> saved);

    // The macro to save: the name without surrounding blanks, the rows' steps.
    UserMacro macro() const;
    bool isNew() const { return !saved_; }
    // Row ids and the selection play no part.
    bool isDirty() const;

    std::vector<MacroProblem> problems(const ItemLookup& directory, const Library& library) const;

    // Back to `saved` with fresh rows and no selection; nothing for a new macro.
    void revert();
    // After the selected row (at the end without one); the last new row
    // becomes the selection.
    void insert(const std::vector<MacroStep>& steps);
    // A plug-in becomes an insertion with `placement`; anything else runs once.
    void add(const ItemRef& ref, PluginPlacement placement);
    void update(const UUID& row, const MacroStep& step);
    // A copy right after the row, selected.
    void duplicate(const UUID& row);
    void remove(const UUID& row);
    // Trades places with the row `offset` away; nothing past either end.
    void move(const UUID& row, std::int64_t offset);
    // Drag and drop: the rows at `offsets`, in their order, to `destination`
    // counted in the list before the move.
    void move(const std::set<std::size_t>& offsets, std::size_t destination);

private:
    void setSteps(std::vector<EditableStep> steps);
    void changed(Field field) const {
        if (didChange) didChange(field);
    }
    std::optional<std::size_t> position(const UUID& row) const;

    UUID id_;
    std::string name_;
    std::vector<EditableStep> steps_;
    std::optional<UUID> selection_;
    std::optional<UserMacro> saved_;
};

}  // namespace vexmoor
