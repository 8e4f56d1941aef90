#pragma once

#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Support/widgets/NextTurn.hpp"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QListWidget;
class QMessageBox;
class QStackedWidget;
class QToolButton;

namespace vexmoor {

class Executor;
class MacroEditorView;

// The Macros tab: the stored macros by name in natural order on the left
// with New, Duplicate and Delete under them, the open macro's editor or an
// empty state on the right, and the two questions of the tab (save the
// changes before switching, confirm a deletion). Every decision is the tab
// model's; the view redraws on the next turn after any change.
class MacrosTab final : public QWidget {
public:
    // The macro column's width. In a window too narrow for the editor's
    // add-step search to show its whole prompt beside it, the column gives
    // up width, down to the narrowest, whether or not a macro is open.
    static constexpr int columnWidth = 220;
    static constexpr int narrowestColumnWidth = 140;

    MacrosTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent = nullptr);
    ~MacrosTab() override;

    void scheduleRefresh();
    void refresh();

    // The macros in list order.
    static std::vector<UserMacro> listed(const std::vector<UserMacro>& macros);

    QListWidget& macroList() const { return *list_; }
    QWidget& macroColumn() const { return *macroColumn_; }
    QToolButton& newButton() const { return *new_; }
    QToolButton& duplicateButton() const { return *duplicate_; }
    QToolButton& deleteButton() const { return *delete_; }
    // Null while the empty state shows.
    MacroEditorView* editorView() const { return editorView_; }
    bool showsEmptyState() const;
    // Null while no question is asked.
    QMessageBox* unsavedChangesDialog() const { return unsavedDialog_; }
    QMessageBox* deletionDialog() const { return deletionDialog_; }
    // What a row's context menu offers.
    void duplicateRow(int row);
    void askToDeleteRow(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitColumn();
    void refreshList();
    void refreshDetail();
    void refreshDialogs();
    void answerUnsaved(QMessageBox* dialog, int choice);
    std::optional<UserMacro> selectedSavedMacro() const;
    void rowClicked(int row);
    void test();

    std::shared_ptr<SettingsModel> model_;
    MacrosTabModel& state_;
    Executor& executor_;
    QWidget* macroColumn_;
    QWidget* columnDivider_;
    QListWidget* list_;
    QToolButton* new_;
    QToolButton* duplicate_;
    QToolButton* delete_;
    QStackedWidget* detail_;
    QWidget* emptyState_;
    MacroEditorView* editorView_ = nullptr;
    const MacroEditorModel* shownEditor_ = nullptr;
    QMessageBox* unsavedDialog_ = nullptr;
    QMessageBox* deletionDialog_ = nullptr;
    std::optional<std::vector<UserMacro>> shownMacros_;
    std::vector<UUID> rowIDs_;
    std::optional<std::vector<bool>> shownMissing_;
    bool fillingList_ = false;
    NextTurn refreshTurn_{this, [this] { refresh(); }};
    std::vector<SettingsModel::Subscription> modelSubscriptions_;
    std::vector<MacrosTabModel::Subscription> tabSubscriptions_;
};

}  // namespace vexmoor
