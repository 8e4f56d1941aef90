/*
 * Builds the editing pane for one macro and keeps it in step with two models. MacroEditorModel
 * holds the name, the steps and the selection. MacrosTabModel handles add, save, revert, problems
 * and recording. User actions only write to those models, and refresh() then redraws every part
 * from them. Step rows are rebuilt only when the steps, the search index revision or the insert
 * slot count changed. fillingSteps_ masks the list signals that these redraws fire, so redrawing
 * never writes back to the editor.
 */
#include "Vexmoor/Settings/widgets/MacroEditorView.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/FlowRow.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/MacroStepRow.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace vexmoor {
namespace {

QString editorText(const std::string& text) { return QString::fromStdString(text); }

constexpr int editorMargin = 14;

std::string searchPrompt() { return L("Add a step: search commands, macros, plug-ins and chains"); }

void clearEditorLayout(QVBoxLayout& layout) {
    // The loop empties the layout with takeAt(0) until it returns null. Each widget is hidden at
    // once but deleted later from the event loop, while the layout item itself is freed now.
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

SettingNote::Style problemStyle(const MacroProblem& problem) {
    return MacrosTabModel::isBlocking(problem) ? SettingNote::Style::warning : SettingNote::Style::problem;
}

}  // namespace

MacroEditorView::MacroEditorView(std::shared_ptr<SettingsModel> model, MacrosTabModel& state,
                                 std::shared_ptr<MacroEditorModel> editor, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), state_(state), editorHold_(std::move(editor)), editor_(*editorHold_) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(editorMargin, editorMargin, editorMargin, editorMargin);
    stack->setSpacing(10);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(editorText(L("Macro name")));
    name_->setFont(AppStyle::font(15, FontWeight::regular));
    // textEdited fires only for user edits, not for setText. When refresh writes the name back
    // into the field, nothing is sent to the editor again.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.setName(text.toStdString()); });
    stack->addWidget(name_);

    problemNotes_ = new QWidget(this);
    problemLayout_ = new QVBoxLayout(problemNotes_);
    problemLayout_->setContentsMargins(0, 0, 0, 0);
    problemLayout_->setSpacing(4);
    stack->addWidget(problemNotes_);

    steps_ = new QListWidget(this);
    steps_->setAlternatingRowColors(true);
    steps_->setMinimumHeight(150);
    steps_->setSelectionMode(QAbstractItemView::SingleSelection);
    steps_->setDragDropMode(QAbstractItemView::InternalMove);
    steps_->setDefaultDropAction(Qt::MoveAction);
    ItemRowLabel::followSelection(*steps_);
    // Redraws set fillingSteps_, so their row changes are ignored here. A row outside the steps,
    // such as -1 after clear(), sets no selection.
    connect(steps_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (fillingSteps_) return;
        const auto& rows = editor_.steps();
        editor_.setSelection(row >= 0 && row < static_cast<int>(rows.size()) ? std::optional(rows[row].id)
                                                                              : std::nullopt);
    });
    // A drop has moved the list's own rows; the editor follows, and the
    // rows are drawn again from it on the next refresh.
    connect(steps_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                stepsMoved(first, last, destination);
            });
    // Resizes of the viewport reach eventFilter, which refits the row heights because the rows
    // wrap.
    steps_->viewport()->installEventFilter(this);
    stack->addWidget(steps_, 1);

    // The index is fetched through the captured shared model each time the field needs it, so
    // searches use the engine's current index.
    search_ = new ItemSearchFieldView([model = model_]() -> const SearchIndex& { return model->engine().searchIndex(); },
                                      SearchScope::all(), searchPrompt(), 8, this);
    search_->setInclude([this](const SearchItem& item) {
        if (item.kind.tag() == SearchItem::Kind::Case::app) return false;
        // App items and this macro itself are left out of the results, so a macro cannot be added
        // as one of its own steps.
        return !(item.ref == ItemRef::macro(editor_.id()));
    });
    search_->setOnPick([this](const ItemRef& ref) { state_.add(ref); });
    stack->addWidget(search_);

    // While recording the row holds four buttons: in a narrow window the
    // last go on a second line instead of widening the window.
    auto* addRowBox = new QWidget(this);
    auto* addRow = new FlowRow(addRowBox);
    insertWait_ = new QPushButton(editorText(L("Insert Wait")), this);
    connect(insertWait_, &QPushButton::clicked, this, [this] { editor_.insert({MacroStep::wait(500)}); });
    addRow->addWidget(insertWait_);
    // A push button keeps room for its menu arrow beside the text.
    slotAction_ = new QPushButton(editorText(L("Add Slot Action")), this);
    auto* actions = new QMenu(slotAction_);
    for (SlotAction action :
         {SlotAction::toggleBypass, SlotAction::toggleOn, SlotAction::toggleEditor, SlotAction::clear}) {
        // The table is indexed by the action's integer value, so its order must match the values
        // of SlotAction for the four actions listed.
        static const char* const names[] = {"Bypass on/off", "Activate on/off", "Open/close editor", "Clear slot"};
        actions->addAction(editorText(L(names[static_cast<int>(action)])), this,
                           [this, action] { editor_.insert({MacroStep::slot(action, 1)}); });
    }
    slotAction_->setMenu(actions);
    addRow->addWidget(slotAction_);
    record_ = new QPushButton(editorText(L("Record Here")), this);
    record_->setToolTip(editorText(L("Steps you run while recording go after the selected step.")));
    connect(record_, &QPushButton::clicked, this, [this] { state_.startRecordingHere(); });
    addRow->addWidget(record_);
    finishRecording_ = new QPushButton(editorText(L("Stop and Add Steps")), this);
    connect(finishRecording_, &QPushButton::clicked, this, [this] { state_.finishRecordingHere(); });
    addRow->addWidget(finishRecording_);
    cancelRecording_ = new QPushButton(editorText(L("Cancel Recording")), this);
    connect(cancelRecording_, &QPushButton::clicked, this, [this] {
        // While recording here, Cancel stops this editor's recording; otherwise it only gives up
        // the claim to own a recording.
        if (state_.isRecordingHere())
            state_.stopOwnRecording();
        else
            state_.setOwnsRecording(false);
    });
    addRow->addWidget(cancelRecording_);
    stack->addWidget(addRowBox);

    recordingNote_ = new QWidget(this);
    recordingLayout_ = new QVBoxLayout(recordingNote_);
    recordingLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(recordingNote_);

    stack->addWidget(ControlStyle::hairline(Qt::Horizontal, this));

    auto* actionRow = new QHBoxLayout;
    test_ = new QPushButton(editorText(L("Test")), this);
    connect(test_, &QPushButton::clicked, this, [this] { testRequested(); });
    actionRow->addWidget(test_);
    progress_ = new BusyIndicator(this);
    actionRow->addWidget(progress_, 0, Qt::AlignVCenter);
    actionRow->addStretch(1);
    revert_ = new QPushButton(editorText(L("Revert")), this);
    connect(revert_, &QPushButton::clicked, this, [this] { state_.revert(); });
    actionRow->addWidget(revert_);
    save_ = new QPushButton(editorText(L("Save")), this);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { state_.save(); });
    actionRow->addWidget(save_);
    stack->addLayout(actionRow);

    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut works while focus is anywhere inside this pane. It saves under the same canSave
    // condition that enables the Save button.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (state_.canSave()) state_.save();
    });

    // The widgets reflect the models before the pane is first shown.
    refresh();
}

int MacroEditorView::widthShowingSearchPrompt(const QWidget& context) {
    // The editor's margin is added on both sides of the search field's own width.
    return 2 * editorMargin + ItemSearchFieldView::widthShowingWhole(searchPrompt(), context);
}

std::vector<QWidget*> MacroEditorView::notes() const {
    std::vector<QWidget*> shown;
    for (QWidget* holder : {problemNotes_, recordingNote_})
        for (auto* note : holder->findChildren<SettingNote*>(QString(), Qt::FindDirectChildrenOnly))
            if (!note->isHidden()) shown.push_back(note);
    return shown;
}

void MacroEditorView::refresh() {
    const QString name = editorText(editor_.name());
    // The text is compared first so that rewriting an unchanged name does not reset the field's
    // cursor.
    if (name_->text() != name) name_->setText(name);
    refreshNotes();
    refreshSteps();

    const bool here = state_.isRecordingHere();
    // Record is hidden while recording here and disabled while another recording runs. Finish and
    // Cancel show only while recording here.
    record_->setVisible(!here);
    record_->setEnabled(!state_.isRecordingElsewhere());
    finishRecording_->setVisible(here);
    cancelRecording_->setVisible(here);

    const bool testing = model_->runningJobs().contains(SettingsModel::Job::testMacro);
    // Test needs a saved macro that is not new, and no test job already running. While a test job
    // runs, the progress indicator shows.
    test_->setEnabled(!editor_.isDirty() && !editor_.isNew() && !testing);
    test_->setToolTip(editorText(editor_.isDirty() ? L("Save the macro to test it.") : L("Runs the macro in Cubase now.")));
    progress_->setVisible(testing);
    revert_->setEnabled(editor_.isDirty());
    save_->setEnabled(state_.canSave());
}

void MacroEditorView::refreshNotes() {
    clearEditorLayout(*problemLayout_);
    const auto problems = state_.problems();
    for (const MacroProblem& problem : problems)
        problemLayout_->addWidget(new SettingNote(problem.text(), problemStyle(problem), problemNotes_));
    problemNotes_->setVisible(!problems.empty());

    clearEditorLayout(*recordingLayout_);
    if (state_.isRecordingElsewhere()) {
        recordingLayout_->addWidget(new SettingNote(
            L("A macro is being recorded in the palette. Stop it there to record here."), SettingNote::Style::info,
            recordingNote_));
    } else if (state_.isRecordingHere()) {
        const auto& recorded = model_->recordingSteps();
        // The count is 0 while no recording steps exist yet.
        const auto count = static_cast<std::int64_t>(recorded ? recorded->size() : 0);
        recordingLayout_->addWidget(new SettingNote(
            L("Recording: run commands in Vexmoor, then stop here. Recorded steps so far: %ld", count),
            SettingNote::Style::warning, recordingNote_));
    }
    // The holder is hidden when no note was added, so it takes no space.
    recordingNote_->setVisible(recordingLayout_->count() > 0);
}

void MacroEditorView::refreshSteps() {
    // Rows depend on the index revision and the slot count as well as the steps. For example, a
    // slot count going from 8 to 16 with unchanged steps still rebuilds the rows, so their
    // steppers get the new maximum.
    const auto revision = std::pair(model_->indexRevision(), model_->insertSlotCount());
    if (shownSteps_ == editor_.steps() && shownRevision_ == revision) {
        // Nothing in the rows changed, so only a differing selection is redrawn.
        if (shownSelection_ != editor_.selection()) selectShownRow();
        return;
    }
    // clear() and the new items emit currentRowChanged. The flag stops those signals from changing
    // the editor's selection.
    fillingSteps_ = true;
    steps_->clear();
    std::int64_t number = 0;
    for (const EditableStep& row : editor_.steps()) {
        auto* item = new QListWidgetItem(steps_);
        // Rows are numbered from 1 in list order.
        steps_->setItemWidget(item, new MacroStepRow(*model_, editor_, ++number, row));
    }
    fitStepHeights();
    fillingSteps_ = false;
    shownSteps_ = editor_.steps();
    shownRevision_ = revision;
    selectShownRow();
}

bool MacroEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == steps_->viewport() && event->type() == QEvent::Resize) fitStepHeights();
    return QWidget::eventFilter(watched, event);
}

void MacroEditorView::fitStepHeights() {
    const int width = steps_->viewport()->width();
    for (int i = 0; i < steps_->count(); ++i) {
        QListWidgetItem* item = steps_->item(i);
        const QWidget* row = steps_->itemWidget(item);
        if (!row) continue;
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
        // Rows are at least 34 high. The width of 0 in the hint leaves the row width to the list.
        const QSize hint(0, std::max(height, 34));
        if (item->sizeHint() != hint) item->setSizeHint(hint);
    }
}

void MacroEditorView::selectShownRow() {
    fillingSteps_ = true;
    const auto& rows = editor_.steps();
    int selected = -1;
    // selected stays -1 when no row carries the selected id.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (editor_.selection() == rows[i].id) selected = static_cast<int>(i);
    steps_->setCurrentRow(selected);
    // setCurrentRow(-1) leaves the current item unset, and clearSelection also removes any
    // highlighted row.
    if (selected < 0) steps_->clearSelection();
    fillingSteps_ = false;
    shownSelection_ = editor_.selection();
}

void MacroEditorView::stepsMoved(int first, int last, int destination) {
    // Moves fired while the list is being filled are not user drags.
    if (fillingSteps_) return;
    std::set<std::size_t> offsets;
    // Every row from first to last inclusive is moved. For example, dragging rows 2 to 3 to
    // destination 0 passes offsets {2, 3} and 0 to editor_.move.
    for (int row = first; row <= last; ++row) offsets.insert(static_cast<std::size_t>(row));
    editor_.move(offsets, static_cast<std::size_t>(destination));
}

void MacroEditorView::testRequested() {
    // If no handler is set, Test does nothing.
    if (onTest) onTest();
}

}  // namespace vexmoor
