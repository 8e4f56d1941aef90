#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Model/QuickAction.hpp"
#include "PaletteCore/Support/UUID.hpp"
#include "Vexmoor/Settings/FieldSignals.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

// The working copy behind the quick-action editor. It holds the fields of
// every kind at once, so switching the kind back and forth loses nothing,
// and builds the quick action from the chosen kind's fields only.
class QuickActionEditorModel {
public:
    enum class Kind { openWithText, runItem, slotAction };
    enum class Field { hotkey, kind, text, ref, placement, times, slotAction, slot };

    explicit QuickActionEditorModel(const std::optional<QuickAction>& action = std::nullopt);

    const UUID& id() const { return id_; }
    bool isNew() const { return isNew_; }
    const std::optional<KeyCombo>& hotkey() const { return hotkey_; }
    void setHotkey(std::optional<KeyCombo> hotkey) { assign(Field::hotkey, hotkey_, std::move(hotkey)); }
    Kind kind() const { return kind_; }
    void setKind(Kind kind) { assign(Field::kind, kind_, kind); }
    // Kept exactly as typed: a trailing blank is meaningful.
    const std::string& text() const { return text_; }
    void setText(std::string text) { assign(Field::text, text_, std::move(text)); }
    const std::optional<ItemRef>& ref() const { return ref_; }
    void setRef(std::optional<ItemRef> ref) { assign(Field::ref, ref_, std::move(ref)); }
    // None: the default target.
    const std::optional<PluginPlacement>& placement() const { return placement_; }
    void setPlacement(std::optional<PluginPlacement> placement) {
        assign(Field::placement, placement_, std::move(placement));
    }
    std::int64_t times() const { return times_; }
    void setTimes(std::int64_t times) { assign(Field::times, times_, times); }
    SlotAction slotAction() const { return slotAction_; }
    void setSlotAction(SlotAction action) { assign(Field::slotAction, slotAction_, action); }
    // 0 is the instrument slot.
    std::int64_t slot() const { return slot_; }
    void setSlot(std::int64_t slot) { assign(Field::slot, slot_, slot); }

    // Leaving the default target inserts an instrument only into an empty
    // instrument slot, an effect after the last used slot.
    void setUsesDefaultTarget(bool uses, bool isInstrument);

    // The action the chosen kind builds; none while it lacks its text or item.
    std::optional<QuickAction::Action> action() const;
    // None while the shortcut or the action is missing.
    std::optional<QuickAction> quickAction() const;

    // Called after each real change of a field.
    std::function<void(Field)> didChange;

private:
    template <class T>
    void assign(Field field, T& member, T value) {
        if (member == value) return;
        member = std::move(value);
        if (didChange) didChange(field);
    }

    UUID id_;
    bool isNew_;
    std::optional<KeyCombo> hotkey_;
    Kind kind_ = Kind::openWithText;
    std::string text_ = "/p ";
    std::optional<ItemRef> ref_;
    std::optional<PluginPlacement> placement_;
    std::int64_t times_ = 1;
    SlotAction slotAction_ = SlotAction::toggleEditor;
    std::int64_t slot_ = 1;
};

// The Quick Actions tab: the open editor (kept across tab switches), the
// rules an editor must pass before it is saved, and the list's summary
// lines. The list itself is the settings model's mirror of the settings.
// Main thread only.
class QuickActionsTabModel final : public SettingsTabModel {
public:
    // `editor` announces every assignment and every change of the open
    // editor's fields.
    enum class Field { editor };
    using Subscription = FieldSignals<Field>::Subscription;

    explicit QuickActionsTabModel(SettingsModel& root) : SettingsTabModel(root) {}

    [[nodiscard]] Subscription observe(Field field, std::function<void()> handler) {
        return signals_.observe(field, std::move(handler));
    }

    QuickActionEditorModel* editor() const { return editor_.get(); }
    // For a view that may still draw an editor for a moment after it closed.
    std::shared_ptr<QuickActionEditorModel> sharedEditor() const { return editor_; }
    void setEditor(std::shared_ptr<QuickActionEditorModel> editor);

    // The first rule the editor breaks, as the user reads it; none when it
    // may be saved.
    std::optional<std::string> problem(const QuickActionEditorModel& editor) const;
    // An open editor that would not build what is stored: a new one whose
    // shortcut or action left the defaults, or one that differs from its
    // stored quick action (or whose quick action is gone).
    bool hasUnsavedWork() const override;
    // Stores the open editor's quick action in place (or at the end) and
    // closes the editor once the settings hold it; false otherwise.
    bool saveEditor();
    // The sheet's Cancel, or the sheet dismissed: the edits go, and a quit
    // the sheet held is called off (the app runs on).
    void cancelEditor();
    // Removes every quick action with that id; the open editor stays.
    void remove(const QuickAction& action);
    // The one-line summary shown in the list.
    std::string describe(const QuickAction::Action& action) const;

private:
    void announce(Field field) const { signals_.announce(field); }

    std::shared_ptr<QuickActionEditorModel> editor_;
    FieldSignals<Field> signals_;
};

}  // namespace vexmoor
