#include "Vexmoor/Settings/widgets/MacroStepRow.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Settings/MacroStepPresentation.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <variant>

namespace vexmoor {
namespace {

QString stepRowText(const std::string& text) { return QString::fromStdString(text); }

// A step's controls stand in two columns, a picker and a value, so that the
// controls of every kind of step line up. At the window's narrowest a
// picker gives up some width, cutting its longest choices.
constexpr int pickerColumnWidth = 200;
constexpr int pickerMinimumWidth = 150;
constexpr int numberWidth = 22;
// Room for "Instrument" and "10000 ms" beside the stepper's buttons.
constexpr int valueColumnWidth = 120;
constexpr int columnSpacing = 8;

// `content` (or nothing) at the right of a box of the column's width.
QWidget* stepColumn(QWidget* content, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    if (content) layout->addWidget(content, 0, Qt::AlignVCenter);
    return box;
}

// Added with a stretch, ahead of a spacer without one: the column's width
// where there is room, down to the minimum where there is not.
void setPickerWidth(QComboBox& picker) {
    picker.setMinimumWidth(pickerMinimumWidth);
    picker.setMaximumWidth(pickerColumnWidth);
}

QToolButton* stepperButton(const char* text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    button->setAutoRepeat(true);
    button->setFixedSize(18, 18);
    return button;
}

}  // namespace

ValueStepper::ValueStepper(std::int64_t value, std::int64_t minimum, std::int64_t maximum, std::int64_t step,
                           Label label, std::function<void(std::int64_t)> onChange, QWidget* parent)
    : QWidget(parent),
      // Shown as stored, even outside the range (a slot above this track's
      // count): a clamped label would not be what a save keeps.
      value_(value),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      onChange_(std::move(onChange)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label_ = new QLabel(stepRowText(label(value_)), this);
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the widest value, so the row does not shift.
    label_->setMinimumWidth(std::max(label_->fontMetrics().horizontalAdvance(stepRowText(label(minimum_))),
                                     label_->fontMetrics().horizontalAdvance(stepRowText(label(maximum_)))));
    down_ = stepperButton("−", this);
    up_ = stepperButton("+", this);
    down_->setEnabled(value_ > minimum_);
    up_->setEnabled(value_ < maximum_);
    layout->addWidget(label_);
    layout->addSpacing(labelGap);
    layout->addWidget(down_);
    layout->addSpacing(buttonGap);
    layout->addWidget(up_);
    connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
    connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
}

QString ValueStepper::labelText() const { return label_->text(); }

void ValueStepper::stepBy(std::int64_t steps) {
    const std::int64_t next = std::clamp(value_ + steps * step_, minimum_, maximum_);
    if (next == value_) return;
    onChange_(next);
}

PlacementPicker::PlacementPicker(PluginPlacement placement, std::int64_t slotCount, bool isInstrument,
                                 std::function<void(PluginPlacement)> onChange, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(columnSpacing);
    choices_ = new QComboBox(this);
    setPickerWidth(*choices_);
    choices_->setAccessibleName(stepRowText(L("Where")));
    const auto options = PlacementChoices::options(placement, isInstrument);
    const auto selected = PlacementChoices::selected(placement, isInstrument);
    for (const auto& option : options) {
        choices_->addItem(stepRowText(option.label), static_cast<int>(option.choice));
        if (option.choice == selected) choices_->setCurrentIndex(choices_->count() - 1);
    }
    layout->addWidget(choices_, 1);
    connect(choices_, &QComboBox::activated, this, [placement, isInstrument, onChange, this](int index) {
        const auto choice = static_cast<PlacementChoices::Choice>(choices_->itemData(index).toInt());
        const PluginPlacement next = PlacementChoices::picking(choice, placement, isInstrument);
        if (!(next == placement)) onChange(next);
    });
    if (PlacementChoices::showsStepper(placement, isInstrument)) {
        stepper_ = new ValueStepper(
            PlacementChoices::currentSlot(placement, isInstrument), 1, PlacementChoices::stepperMaximum(slotCount), 1,
            [](std::int64_t slot) { return L("Slot %ld", slot); },
            [placement, onChange](std::int64_t slot) { onChange(PlacementChoices::withSlot(placement, slot)); }, this);
    }
    layout->addWidget(stepColumn(stepper_, valueColumnWidth, this));
    layout->addStretch();
}

MacroStepRow::MacroStepRow(const SettingsModel& model, MacroEditorModel& editor, std::int64_t number,
                           const EditableStep& row, QWidget* parent)
    : QWidget(parent) {
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(2);
    auto* layout = new QHBoxLayout;
    layout->setSpacing(columnSpacing);
    lines->addLayout(layout);

    QLabel* numberLabel = CommandsViewParts::secondaryLabel(std::to_string(number), this);
    numberLabel->setFixedWidth(numberWidth);
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(numberLabel);

    const bool waits = std::holds_alternative<MacroStep::Wait>(row.step.value);
    const auto shown = MacroStepPresentation::of(row.step, model.directory());
    auto* label = new ItemRowLabel(shown.symbol, shown.title, shown.subtitle, shown.isMissing, this);
    // A wait's subtitle and a missing step's are sentences, not names.
    if (shown.isMissing || waits) label->wrapSubtitle();
    layout->addWidget(label, 1);

    MacroEditorModel* edited = &editor;
    const UUID id = row.id;
    const MacroStep step = row.step;
    const auto write = [edited, id](const MacroStep& changed) { edited->update(id, changed); };
    if (const auto* item = std::get_if<MacroStep::Item>(&step.value)) {
        stepper_ = new ValueStepper(
            item->times, 1, 99, 1, MacroStepPresentation::timesLabel,
            [write, ref = item->ref](std::int64_t times) { write(MacroStep::item(ref, times)); }, this);
    } else if (const auto* plugin = std::get_if<MacroStep::InsertPlugin>(&step.value)) {
        const Plugin* found = model.directory().plugin(plugin->uid);
        placementPicker_ = new PlacementPicker(
            plugin->placement, model.insertSlotCount(), found && found->isInstrument(),
            [write, uid = plugin->uid](PluginPlacement placement) { write(MacroStep::plugin(uid, placement)); }, this);
    } else if (const auto* slot = std::get_if<MacroStep::Slot>(&step.value)) {
        actionPicker_ = new QComboBox(this);
        actionPicker_->setAccessibleName(stepRowText(L("Action")));
        for (SlotAction action :
             {SlotAction::toggleBypass, SlotAction::toggleOn, SlotAction::toggleEditor, SlotAction::clear}) {
            actionPicker_->addItem(stepRowText(MacroStepPresentation::actionName(action)), static_cast<int>(action));
            if (action == slot->action) actionPicker_->setCurrentIndex(actionPicker_->count() - 1);
        }
        connect(actionPicker_, &QComboBox::activated, this, [this, write, number = slot->slot](int index) {
            write(MacroStep::slot(static_cast<SlotAction>(actionPicker_->itemData(index).toInt()), number));
        });
        setPickerWidth(*actionPicker_);
        stepper_ = new ValueStepper(
            slot->slot, 0, MacroStepPresentation::slotActionMaximum(model.insertSlotCount()), 1,
            MacroStepPresentation::slotLabel,
            [write, action = slot->action](std::int64_t number) { write(MacroStep::slot(action, number)); }, this);
    } else if (const auto* wait = std::get_if<MacroStep::Wait>(&step.value)) {
        stepper_ = new ValueStepper(
            wait->milliseconds, 0, 10000, 100, MacroStepPresentation::waitLabel,
            [write](std::int64_t milliseconds) { write(MacroStep::wait(milliseconds)); }, this);
    }
    // A picker and a value do not fit beside the label in the editor at the
    // settings window's width: a step with a picker has its controls on a
    // second line, under its label. So has a wait, whose label is a title
    // and a sentence that would be cut beside a value at the window's
    // narrowest. An item step keeps its value at the end of its only line.
    if (placementPicker_ || actionPicker_ || waits) {
        auto* controls = new QHBoxLayout;
        controls->setSpacing(columnSpacing);
        controls->addSpacing(numberWidth + columnSpacing);
        if (placementPicker_) {
            controls->addWidget(placementPicker_, 1);
        } else if (actionPicker_) {
            controls->addWidget(actionPicker_, 1);
            controls->addWidget(stepColumn(stepper_, valueColumnWidth, this));
            controls->addStretch();
        } else {
            controls->addWidget(stepper_);
            controls->addStretch();
        }
        lines->addLayout(controls);
    } else {
        layout->addWidget(stepColumn(stepper_, valueColumnWidth, this));
    }

    const auto count = static_cast<std::int64_t>(editor.steps().size());
    reorder_ = new ReorderButtons(
        number > 1, number < count, [edited, id](std::int64_t delta) { edited->move(id, delta); }, this);
    layout->addWidget(reorder_);
    duplicate_ = CommandsViewParts::symbolButton("plus.square.on.square", L("Duplicate the step"), this);
    connect(duplicate_, &QToolButton::clicked, this, [edited, id] { edited->duplicate(id); });
    layout->addWidget(duplicate_);
    delete_ = CommandsViewParts::symbolButton("trash", L("Delete the step"), this);
    connect(delete_, &QToolButton::clicked, this, [edited, id] { edited->remove(id); });
    layout->addWidget(delete_);
}

}  // namespace vexmoor
