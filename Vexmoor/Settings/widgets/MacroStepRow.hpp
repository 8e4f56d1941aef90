#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "Vexmoor/Settings/MacroEditorModel.hpp"
#include "Vexmoor/Settings/widgets/ReorderButtons.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QToolButton;

namespace vexmoor {

class SettingsModel;

// A value with its label and a pair of buttons that lower and raise it by
// a step within a range, as a stepper does; a button is disabled at its
// end of the range.
class ValueStepper final : public QWidget {
public:
    using Label = std::function<std::string(std::int64_t)>;
    // Between the label and its buttons, and between the two buttons.
    static constexpr int labelGap = 6;
    static constexpr int buttonGap = 2;
    ValueStepper(std::int64_t value, std::int64_t minimum, std::int64_t maximum, std::int64_t step, Label label,
                 std::function<void(std::int64_t)> onChange, QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    QString labelText() const;
    QToolButton& downButton() const { return *down_; }
    QToolButton& upButton() const { return *up_; }
    QLabel& label() const { return *label_; }

private:
    void stepBy(std::int64_t steps);

    std::int64_t value_, minimum_, maximum_, step_;
    std::function<void(std::int64_t)> onChange_;
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};

// Chooses where a plug-in goes: after the last used slot, in the first
// empty one, in a given slot if empty, or replacing a slot; an instrument
// in the instrument slot gets the two instrument choices.
class PlacementPicker final : public QWidget {
public:
    PlacementPicker(PluginPlacement placement, std::int64_t slotCount, bool isInstrument,
                    std::function<void(PluginPlacement)> onChange, QWidget* parent = nullptr);

    QComboBox& choices() const { return *choices_; }
    // Null while the placement has no slot to set.
    ValueStepper* slotStepper() const { return stepper_; }

private:
    QComboBox* choices_;
    ValueStepper* stepper_ = nullptr;
};

// One step of the open macro: its number, label, the controls of its kind,
// and buttons to move, duplicate and delete it. Every change goes straight
// into the editor model; the row is rebuilt afterwards.
class MacroStepRow final : public QWidget {
public:
    MacroStepRow(const SettingsModel& model, MacroEditorModel& editor, std::int64_t number, const EditableStep& row,
                 QWidget* parent = nullptr);

    ReorderButtons& reorderButtons() const { return *reorder_; }
    QToolButton& duplicateButton() const { return *duplicate_; }
    QToolButton& deleteButton() const { return *delete_; }
    // The controls of the step's kind, when it has them.
    ValueStepper* stepper() const { return stepper_; }
    QComboBox* actionPicker() const { return actionPicker_; }
    PlacementPicker* placementPicker() const { return placementPicker_; }

private:
    ReorderButtons* reorder_ = nullptr;
    QToolButton* duplicate_ = nullptr;
    QToolButton* delete_ = nullptr;
    ValueStepper* stepper_ = nullptr;
    QComboBox* actionPicker_ = nullptr;
    PlacementPicker* placementPicker_ = nullptr;
};

}  // namespace vexmoor
