#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vexmoor {

class ChainEditorModel;
class ItemSearchFieldView;
class ReorderButtons;
class SheetBannerNote;

// The chain editor sheet: title, name, the plug-ins in insert order (moved
// by drag or by each row's arrows, removed one by one), a search that adds
// effects, a note and Cancel / Save. Fixed at 460 × 520 including its
// margin. It keeps no state: every change goes into the editor, and the
// owner calls refresh() after the editor changed.
class ChainEditorView final : public QWidget {
public:
    // What one plug-in row shows, and its controls.
    struct Row {
        std::string number;
        std::string title;
        std::optional<std::string> subtitle;
        bool isMissing = false;
        ReorderButtons* reorder = nullptr;
        QToolButton* remove = nullptr;
    };

    // Holds the editor: it may close while this view waits to be dropped.
    ChainEditorView(std::shared_ptr<SettingsModel> model, std::shared_ptr<ChainEditorModel> editor,
                    std::function<void()> onSave, std::function<void()> onCancel, QWidget* parent = nullptr);
    ~ChainEditorView() override;

    static constexpr QSize sheetSize{460, 520};

    // Brings the fields up to the editor; the rows only when the plug-ins
    // or the directory changed.
    void refresh();

    ChainEditorModel& editor() const { return *editor_; }
    QLabel& titleLabel() const { return *title_; }
    QLineEdit& nameField() const { return *name_; }
    QListWidget& pluginList() const { return *list_; }
    ItemSearchFieldView& searchField() const { return *search_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& saveButton() const { return *save_; }
    SheetBannerNote& failureNote() const { return *failure_; }
    const std::vector<Row>& rows() const { return rows_; }

private:
    void refreshRows();

    std::shared_ptr<SettingsModel> model_;
    std::shared_ptr<ChainEditorModel> editor_;
    QLabel* title_;
    QLineEdit* name_;
    QListWidget* list_;
    ItemSearchFieldView* search_;
    SheetBannerNote* failure_;
    QPushButton* cancel_;
    QPushButton* save_;
    std::vector<Row> rows_;
    std::optional<std::vector<std::string>> shownUids_;
    bool fillingRows_ = false;
    std::vector<SettingsModel::Subscription> subscriptions_;
};

// A small sheet that asks for a name: the title, a name field and Cancel
// and the confirm button, which stays disabled while the name is blank.
// Confirming hands nothing back: the caller reads (and trims) the name it
// bound.
class NamePrompt final : public QWidget {
public:
    NamePrompt(const std::string& title, SettingsModel::Binding<std::string> name, const std::string& confirmTitle,
               std::function<void()> onConfirm, std::function<void()> onCancel, QWidget* parent = nullptr);

    static constexpr int sheetWidth = 380;

    // Shows the bound name when it changed elsewhere.
    void refresh();

    QLabel& titleLabel() const { return *title_; }
    QLineEdit& nameField() const { return *name_; }
    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& confirmButton() const { return *confirm_; }

private:
    void confirm();

    SettingsModel::Binding<std::string> binding_;
    std::function<void()> onConfirm_;
    QLabel* title_;
    QLineEdit* name_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

}  // namespace vexmoor
