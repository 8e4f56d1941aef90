#pragma once

#include "Vexmoor/Settings/QuickActionsTabModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"
#include "Vexmoor/Support/widgets/NextTurn.hpp"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace vexmoor {

class HotkeyRecorderView;
class ItemSearchFieldView;
class PlacementPicker;
class SettingNote;
class SheetBannerNote;
class ValueStepper;

// The quick-action editor sheet's content (480 × 440): shortcut, what the
// action does, the fields of that kind, the first problem, Cancel and
// Save. Controls write the editor's fields directly; every rule is the tab
// model's. Redrawn on the next turn after any change.
class QuickActionEditorView final : public QWidget {
public:
    static constexpr QSize fixedSize{480, 440};

    // Holds the editor: the sheet may still draw it for a moment after the
    // tab model let it go.
    QuickActionEditorView(std::shared_ptr<SettingsModel> model, QuickActionsTabModel& state,
                          std::shared_ptr<QuickActionEditorModel> editor, QWidget* parent = nullptr);

    void scheduleRefresh();
    void refresh();

    QuickActionEditorModel& editor() const { return *editor_; }
    QLabel& title() const { return *title_; }
    HotkeyRecorderView& recorder() const { return *recorder_; }
    // In kind order.
    QRadioButton& kindButton(QuickActionEditorModel::Kind kind) const;
    QLineEdit& textField() const { return *text_; }
    ItemSearchFieldView& searchField() const { return *search_; }
    // Parts of the run-item fields; null while not shown.
    QWidget* itemRow() const { return itemRow_; }
    QPushButton* changeButton() const { return change_; }
    QCheckBox* defaultTargetToggle() const { return defaultTarget_; }
    PlacementPicker* placementPicker() const { return placement_; }
    ValueStepper* timesStepper() const { return times_; }
    QComboBox& slotActionPicker() const { return *slotAction_; }
    ValueStepper* slotStepper() const { return slot_; }
    // The problem note; null while the editor may be saved.
    SettingNote* problemNote() const { return problem_; }
    SheetBannerNote& failureNote() const { return *failure_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& saveButton() const { return *save_; }

private:
    void refreshItemFields();
    void refreshSlotFields();
    void refreshProblem();

    std::shared_ptr<SettingsModel> model_;
    QuickActionsTabModel& state_;
    std::shared_ptr<QuickActionEditorModel> editor_;
    QLabel* title_;
    HotkeyRecorderView* recorder_;
    QButtonGroup* kinds_;
    QWidget* textFields_;
    QLineEdit* text_;
    QWidget* itemFields_;
    ItemSearchFieldView* search_;
    QWidget* itemDetail_;
    QVBoxLayout* itemDetailLayout_;
    QWidget* itemRow_ = nullptr;
    QPushButton* change_ = nullptr;
    QCheckBox* defaultTarget_ = nullptr;
    PlacementPicker* placement_ = nullptr;
    ValueStepper* times_ = nullptr;
    QWidget* slotFields_;
    QComboBox* slotAction_;
    QWidget* slotStepperHolder_;
    ValueStepper* slot_ = nullptr;
    QVBoxLayout* problemLayout_;
    SettingNote* problem_ = nullptr;
    std::optional<std::string> shownProblem_;
    SheetBannerNote* failure_;
    QPushButton* cancel_;
    QPushButton* save_;
    // What the rebuilt parts were last drawn from.
    struct ItemShown {
        std::optional<ItemRef> ref;
        std::optional<PluginPlacement> placement;
        std::int64_t times;
        std::int64_t slotCount;
        std::int64_t revision;
        bool operator==(const ItemShown&) const = default;
    };
    std::optional<ItemShown> itemShown_;
    std::optional<std::pair<std::int64_t, std::int64_t>> slotShown_;
    NextTurn refreshTurn_{this, [this] { refresh(); }};
    std::vector<SettingsModel::Subscription> modelSubscriptions_;
    QuickActionsTabModel::Subscription editorSubscription_;
};

// The window-modal sheet around the editor view. Escape, Cancel and
// closing it call `onDismiss`; going away with its tab does not.
class QuickActionEditorSheet final : public QDialog {
public:
    QuickActionEditorSheet(std::shared_ptr<SettingsModel> model, QuickActionsTabModel& state,
                           std::shared_ptr<QuickActionEditorModel> editor, QWidget* parent);

    QuickActionEditorView& view() const { return *view_; }
    std::function<void()> onDismiss;

    void reject() override;

private:
    QuickActionEditorView* view_;
};

// The Quick Actions tab: the stored quick actions with their shortcuts and
// summaries, "New Quick Action", and the editor sheet, shown exactly while
// the tab model has an editor. The editor lives in the tab model, so the
// sheet comes back with its edits when the tab is shown again.
class QuickActionsTab final : public SettingsFormPage {
public:
    explicit QuickActionsTab(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);
    ~QuickActionsTab() override;

    // One row per stored quick action, in stored order.
    struct Row {
        QLabel* shortcut;
        QLabel* summary;
        // Null while the system took the hot key.
        QLabel* registrationWarning;
        QPushButton* edit;
        QToolButton* remove;
    };
    const std::vector<Row>& rows() const { return rows_; }
    // Null while the list has quick actions.
    QLabel* emptyText() const { return emptyText_; }
    QPushButton* newButton() const { return new_; }
    // Null while no editor is open.
    QuickActionEditorSheet* sheet() const { return sheet_; }

protected:
    void build(SettingsFormBuilder& form) override;

private:
    void scheduleSheet();
    void showSheet();

    std::shared_ptr<SettingsModel> model_;
    QuickActionsTabModel& state_;
    std::vector<Row> rows_;
    QLabel* emptyText_ = nullptr;
    QPushButton* new_ = nullptr;
    QuickActionEditorSheet* sheet_ = nullptr;
    const QuickActionEditorModel* sheetEditor_ = nullptr;
    NextTurn sheetTurn_{this, [this] { showSheet(); }};
    std::vector<SettingsModel::Subscription> modelSubscriptions_;
    QuickActionsTabModel::Subscription editorSubscription_;
};

}  // namespace vexmoor
