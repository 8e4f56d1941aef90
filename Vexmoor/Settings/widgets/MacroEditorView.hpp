#pragma once

#include "Vexmoor/Settings/MacroEditorModel.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace vexmoor {

class BusyIndicator;
class ItemSearchFieldView;
class MacrosTabModel;
class SettingsModel;

// The editing pane of the Macros tab: name, problem notes, the steps (moved
// by drag or by each row's arrows), the ways to add steps (search, a wait, a
// slot action, recording here), then Test, Revert and Save (Ctrl+S). It
// keeps no state: the tab redraws it through refresh() after any change.
class MacroEditorView final : public QWidget {
public:
    // Holds the editor: it may close while this view waits to be dropped.
    MacroEditorView(std::shared_ptr<SettingsModel> model, MacrosTabModel& state,
                    std::shared_ptr<MacroEditorModel> editor, QWidget* parent = nullptr);

    // The narrowest editor whose add-step search shows its whole prompt, in
    // the language in force and the font and style of `context`.
    static int widthShowingSearchPrompt(const QWidget& context);

    // Starts the test of the stored macro; the tab runs it on its executor.
    std::function<void()> onTest;

    // Brings every part up to the models; the step rows only when the steps
    // or the selection changed.
    void refresh();

    MacroEditorModel& editor() const { return editor_; }
    QLineEdit& nameField() const { return *name_; }
    QListWidget& stepList() const { return *steps_; }
    ItemSearchFieldView& searchField() const { return *search_; }
    QPushButton& insertWaitButton() const { return *insertWait_; }
    QPushButton& slotActionButton() const { return *slotAction_; }
    QPushButton& recordButton() const { return *record_; }
    QPushButton& finishRecordingButton() const { return *finishRecording_; }
    QPushButton& cancelRecordingButton() const { return *cancelRecording_; }
    QPushButton& testButton() const { return *test_; }
    QPushButton& revertButton() const { return *revert_; }
    QPushButton& saveButton() const { return *save_; }
    BusyIndicator& testProgress() const { return *progress_; }
    // The problem and recording notes shown, in order.
    std::vector<QWidget*> notes() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshNotes();
    void refreshSteps();
    // Gives each step row the height it needs at the list's width: a row's
    // sentence wraps onto more lines as the list narrows.
    void fitStepHeights();
    void selectShownRow();
    void stepsMoved(int first, int last, int destination);
    void testRequested();

    std::shared_ptr<SettingsModel> model_;
    MacrosTabModel& state_;
    std::shared_ptr<MacroEditorModel> editorHold_;
    MacroEditorModel& editor_;
    QLineEdit* name_;
    QWidget* problemNotes_;
    QVBoxLayout* problemLayout_;
    QListWidget* steps_;
    ItemSearchFieldView* search_;
    QPushButton* insertWait_;
    QPushButton* slotAction_;
    QPushButton* record_;
    QPushButton* finishRecording_;
    QPushButton* cancelRecording_;
    QWidget* recordingNote_;
    QVBoxLayout* recordingLayout_;
    QPushButton* test_;
    BusyIndicator* progress_;
    QPushButton* revert_;
    QPushButton* save_;
    std::optional<std::vector<EditableStep>> shownSteps_;
    std::optional<UUID> shownSelection_;
    std::optional<std::pair<std::int64_t, std::int64_t>> shownRevision_;
    bool fillingSteps_ = false;
};

}  // namespace vexmoor
