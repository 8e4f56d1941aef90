#pragma once

#include "Vexmoor/Settings/PluginsTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"
#include "Vexmoor/Support/widgets/NextTurn.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialog;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace vexmoor {

class BusyIndicator;
class ChainEditorView;
class Executor;
class ItemSearchFieldView;
class NamePrompt;
class ReorderButtons;

// The Plug-ins tab: how the palette inserts plug-ins, a search that makes
// plug-ins favorites, the favorites in stored order, the plug-ins hidden
// from the palette and the chains; plus the chain editor sheet, the name
// prompt for the selected track's inserts and the delete confirmation. All
// lasting state is the tab model's, so the sheets come back with their
// edits when the tab is shown again; only the user's dismissal closes them.
class PluginsTab final : public SettingsFormPage {
public:
    // What the rows of the form show, and their controls.
    struct ItemRow {
        std::string title;
        std::optional<std::string> subtitle;
        bool isMissing = false;
    };
    struct FavoriteRow : ItemRow {
        ReorderButtons* reorder = nullptr;
        QToolButton* hide = nullptr;  // only for a plug-in
        QToolButton* remove = nullptr;
    };
    struct HiddenRow : ItemRow {
        QPushButton* show = nullptr;
    };
    struct ChainRow : ItemRow {
        QPushButton* edit = nullptr;
        QToolButton* remove = nullptr;
    };

    // The prompt's naming of inserts runs on `executor`.
    PluginsTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent = nullptr);
    ~PluginsTab() override;

    // Brings the sheets and the dialog up to the tab model now.
    void refreshSheets();

    // The form as last built.
    const std::vector<std::string>& sections() const { return sections_; }
    QComboBox* targetPicker() const { return targetPicker_; }
    QCheckBox* openEditorToggle() const { return openEditorToggle_; }
    ItemSearchFieldView* searchField() const { return search_; }
    const std::vector<FavoriteRow>& favoriteRows() const { return favoriteRows_; }
    const std::vector<HiddenRow>& hiddenRows() const { return hiddenRows_; }
    const std::vector<ChainRow>& chainRows() const { return chainRows_; }
    QPushButton* newChainButton() const { return newChain_; }
    QPushButton* saveInsertsButton() const { return saveInserts_; }
    // Null while no inserts are being saved.
    BusyIndicator* saveInsertsProgress() const { return progress_; }
    // Null while a track is selected.
    SettingNote* selectedTrackNote() const { return trackNote_; }

    // Null while closed.
    QDialog* chainEditorSheet() const { return editorSheet_; }
    ChainEditorView* chainEditorView() const { return editorView_; }
    QDialog* namePromptSheet() const { return promptSheet_; }
    NamePrompt* namePrompt() const { return prompt_; }
    QMessageBox* deletionDialog() const { return deletionDialog_; }

protected:
    void build(SettingsFormBuilder& form) override;

private:
    void buildInserting(SettingsFormBuilder& form);
    void buildFavorites(SettingsFormBuilder& form);
    void buildHidden(SettingsFormBuilder& form);
    void buildChains(SettingsFormBuilder& form);
    void scheduleSheets();
    void refreshEditorSheet();
    void refreshPromptSheet();
    void refreshDeletionDialog();
    void closeEditorSheet();
    void closePromptSheet();
    void closeDeletionDialog();
    void deletePendingChain();

    std::shared_ptr<SettingsModel> model_;
    PluginsTabModel& state_;
    Executor& executor_;

    std::vector<std::string> sections_;
    QComboBox* targetPicker_ = nullptr;
    QCheckBox* openEditorToggle_ = nullptr;
    ItemSearchFieldView* search_ = nullptr;
    std::vector<FavoriteRow> favoriteRows_;
    std::vector<HiddenRow> hiddenRows_;
    std::vector<ChainRow> chainRows_;
    QPushButton* newChain_ = nullptr;
    QPushButton* saveInserts_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    SettingNote* trackNote_ = nullptr;

    QDialog* editorSheet_ = nullptr;
    ChainEditorView* editorView_ = nullptr;
    std::optional<UUID> shownEditorID_;
    QDialog* promptSheet_ = nullptr;
    NamePrompt* prompt_ = nullptr;
    QMessageBox* deletionDialog_ = nullptr;
    NextTurn sheetsTurn_{this, [this] { refreshSheets(); }};

    std::vector<SettingsModel::Subscription> modelSubscriptions_;
    std::vector<PluginsTabModel::Subscription> tabSubscriptions_;
};

}  // namespace vexmoor
