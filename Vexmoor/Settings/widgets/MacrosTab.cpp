/*
 * Builds the Macros tab's two columns, a list of stored macros with New, Duplicate and Delete
 * under it and a stacked detail area that shows either an empty-state prompt or the open macro's
 * editor, and keeps them matched to the settings model and the tab model. Each observed field of
 * either model only schedules refresh(), which rebuilds the list only when the macros or their
 * missing-step flags changed, swaps the editor view only when the tab model's editor object
 * changed, and opens or closes the two questions to match the pending switch and the pending
 * deletion. Clicks change nothing on screen directly: they go to the tab model, and the view
 * follows on the refresh. A row maps to its macro through rowIDs_, which is filled in listed()
 * order.
 */
#include "Vexmoor/Settings/widgets/MacrosTab.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/NaturalOrder.hpp"
#include "Vexmoor/Controls/widgets/ConfirmationBox.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"
#include "Vexmoor/Settings/widgets/MacroEditorView.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vexmoor {
namespace {

QString macrosText(const std::string& text) { return QString::fromStdString(text); }

// A plain line in the palette's Mid role: HLine parts the list from its buttons, VLine parts the
// two columns.
QFrame* macrosDivider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// Qt makes the first row current when the list takes focus; with no macro
// open that row would look picked. The arrow keys still start at the top.
class MacrosListWidget final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // The column narrows with the window: the rows follow its width at once
    // (Qt's own adjusting waits for a timer).
    void resizeEvent(QResizeEvent* event) override {
        // Items are laid out again only when the width changed; a change of height alone keeps the
        // rows as they are.
        QListWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width()) doItemsLayout();
    }
    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        // Drops the current index that focus gave the list without touching the selection, so with
        // nothing selected no row looks current.
        if (selectedItems().isEmpty() && currentIndex().isValid())
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
};

}  // namespace

// The layout is built once here; afterwards only refresh() changes what shows, and fitColumn()
// changes the column's width from columnWidth.
MacrosTab::MacrosTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), state_(model_->macrosTab()), executor_(executor) {
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    macroColumn_ = new QWidget(this);
    macroColumn_->setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(macroColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list_ = new MacrosListWidget(macroColumn_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    ItemRowLabel::followSelection(*list_);
    // Selection, not the current row: focus alone makes a current row.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // refreshList() raises fillingList_ around its own clear and setCurrentRow, so rowClicked
        // ignores the selection changes it causes.
        const auto selected = list_->selectedItems();
        if (!selected.isEmpty()) rowClicked(list_->row(selected.front()));
    });
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // A click below the last row gives row -1, and no menu opens.
        const int row = list_->indexAt(point).row();
        if (row < 0) return;
        QMenu menu;
        // The row indexes listed() order, which is also the order of rowIDs_.
        menu.addAction(macrosText(L("Duplicate")), this, [this, row] { duplicateRow(row); });
        menu.addAction(macrosText(L("Delete…")), this, [this, row] { askToDeleteRow(row); });
        menu.exec(list_->viewport()->mapToGlobal(point));
    });
    column->addWidget(list_, 1);
    column->addWidget(macrosDivider(QFrame::HLine, macroColumn_));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->setSpacing(4);
    new_ = CommandsViewParts::symbolButton("plus", L("New macro"), macroColumn_);
    duplicate_ = CommandsViewParts::symbolButton("plus.square.on.square", L("Duplicate the macro"), macroColumn_);
    delete_ = CommandsViewParts::symbolButton("minus", L("Delete the macro"), macroColumn_);
    // New asks for a switch like a row click does; while a switch is pending, refreshDialogs asks
    // whether to save the open macro.
    connect(new_, &QToolButton::clicked, this, [this] { state_.requestSwitch(MacrosTabModel::PendingSwitch::newMacro()); });
    connect(duplicate_, &QToolButton::clicked, this, [this] {
        // Duplicate and Delete only act on a macro stored in the settings model; an open macro
        // with no stored match, such as a new one, finds none and the buttons are disabled.
        if (const auto macro = selectedSavedMacro()) state_.duplicate(*macro);
    });
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (const auto macro = selectedSavedMacro()) state_.setMacroPendingDeletion(*macro);
    });
    buttons->addWidget(new_);
    buttons->addWidget(duplicate_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    columns->addWidget(macroColumn_);
    columnDivider_ = macrosDivider(QFrame::VLine, this);
    columns->addWidget(columnDivider_);

    detail_ = new QStackedWidget(this);
    emptyState_ = new QWidget(detail_);
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* image = new QLabel(emptyState_);
    image->setPixmap(CommandsViewParts::symbolIcon("list.number", 28,
                                                   CommandsViewParts::color(AppColor::secondaryLabel, *this))
                         .pixmap(28, 28));
    image->setAlignment(Qt::AlignCenter);
    empty->addWidget(image);
    QLabel* prompt = CommandsViewParts::secondaryLabel(L("Select a macro or make a new one."), emptyState_);
    prompt->setAlignment(Qt::AlignCenter);
    empty->addWidget(prompt);
    QLabel* hint =
        CommandsViewParts::secondaryLabel(L("You can also record one in the palette with /rec and /stop."), emptyState_);
    hint->setFont(AppStyle::font(10, FontWeight::regular));
    hint->setAlignment(Qt::AlignCenter);
    empty->addWidget(hint);
    empty->addStretch(1);
    detail_->addWidget(emptyState_);
    columns->addWidget(detail_, 1);

    // Each subscription only schedules a refresh, so several changes in one turn cost a single
    // refresh.
    for (auto field : {SettingsModel::Field::macros, SettingsModel::Field::directory, SettingsModel::Field::library,
                       SettingsModel::Field::indexRevision, SettingsModel::Field::recordingSteps,
                       SettingsModel::Field::runningJobs, SettingsModel::Field::insertSlotCount})
        modelSubscriptions_.push_back(model_->observe(field, [this] { scheduleRefresh(); }));
    for (auto field : {MacrosTabModel::Field::editor, MacrosTabModel::Field::pendingSwitch,
                       MacrosTabModel::Field::macroPendingDeletion, MacrosTabModel::Field::ownsRecording})
        tabSubscriptions_.push_back(state_.observe(field, [this] { scheduleRefresh(); }));
    // The first fill runs at once, so the tab has its list and detail before it is shown.
    refresh();
}

MacrosTab::~MacrosTab() = default;

void MacrosTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumn();
}

void MacrosTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // How wide the editor must be depends on the font and style, so changes to them refit the
    // column as a resize does.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitColumn();
}

void MacrosTab::fitColumn() {
    // For example, a width of 600 less a divider of 1 and an editor needing 420 leaves 179, which
    // stays within 140 to 220; an editor needing 300 leaves 299, which clamps to 220.
    const int room = width() - columnDivider_->sizeHint().width() - MacroEditorView::widthShowingSearchPrompt(*this);
    macroColumn_->setFixedWidth(std::clamp(room, narrowestColumnWidth, columnWidth));
}

std::vector<UserMacro> MacrosTab::listed(const std::vector<UserMacro>& macros) {
    std::vector<UserMacro> sorted = macros;
    // The stable sort keeps macros of equal names in stored order, so they keep their rows from
    // one refresh to the next.
    const NaturalOrder order;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const UserMacro& a, const UserMacro& b) { return order(a.name, b.name); });
    return sorted;
}

// Defers refresh() through refreshTurn_ rather than running it inside the model's notification.
void MacrosTab::scheduleRefresh() { refreshTurn_.schedule(); }

void MacrosTab::refresh() {
    // The list goes first, then the detail, then the dialogs, which read the editor's name.
    refreshList();
    refreshDetail();
    refreshDialogs();
}

bool MacrosTab::showsEmptyState() const { return detail_->currentWidget() == emptyState_; }

// Matches the open editor's id against the stored macros and returns the stored copy, not the
// edited one; nullopt when no editor is open or no stored macro has its id.
std::optional<UserMacro> MacrosTab::selectedSavedMacro() const {
    const MacroEditorModel* editor = state_.editor();
    if (!editor) return std::nullopt;
    for (const UserMacro& macro : model_->macros())
        if (macro.id == editor->id()) return macro;
    return std::nullopt;
}

void MacrosTab::refreshList() {
    std::vector<bool> missing;
    // The missing flags are compared too, so a row redraws when a macro's steps stop or start
    // resolving even though the macros themselves are unchanged.
    for (const UserMacro& macro : model_->macros()) missing.push_back(state_.hasMissingSteps(macro));
    fillingList_ = true;
    // shownMacros_ and shownMissing_ start empty, so the first call always fills the list.
    if (shownMacros_ != model_->macros() || shownMissing_ != missing) {
        list_->clear();
        rowIDs_.clear();
        for (const UserMacro& macro : listed(model_->macros())) {
            auto* item = new QListWidgetItem(list_);
            auto* label = new ItemRowLabel("list.number", macro.name,
                                           L("Steps: %ld", static_cast<std::int64_t>(macro.steps.size())),
                                           state_.hasMissingSteps(macro));
            // The row is the label's height plus 6, at least 34: a label of 24 gives 34, one of 40
            // gives 46.
            item->setSizeHint(QSize(0, std::max(label->sizeHint().height() + 6, 34)));
            list_->setItemWidget(item, label);
            rowIDs_.push_back(macro.id);
        }
        shownMacros_ = model_->macros();
        shownMissing_ = missing;
    }
    const MacroEditorModel* editor = state_.editor();
    int selected = -1;
    // No match leaves selected at -1, e.g. with no editor or with a macro not yet stored.
    for (std::size_t i = 0; editor && i < rowIDs_.size(); ++i)
        if (rowIDs_[i] == editor->id()) selected = static_cast<int>(i);
    list_->setCurrentRow(selected);
    // setCurrentRow(-1) alone can leave a selection behind; clearing it means no row is
    // highlighted.
    if (selected < 0) list_->clearSelection();
    fillingList_ = false;

    const bool hasSaved = selectedSavedMacro().has_value();
    duplicate_->setEnabled(hasSaved);
    delete_->setEnabled(hasSaved);
}

void MacrosTab::refreshDetail() {
    MacroEditorModel* editor = state_.editor();
    // Compared by object, not by id: a new editor for the same macro gets a new view, and the same
    // editor only refreshes its view.
    if (editor != shownEditor_) {
        if (editorView_) {
            // The old view leaves the stack and is hidden at once; its deletion waits for the
            // event loop.
            detail_->removeWidget(editorView_);
            editorView_->hide();
            editorView_->deleteLater();
            editorView_ = nullptr;
        }
        if (editor) {
            // The view's Test runs test(), which hands the tab model's test task to the executor.
            editorView_ = new MacroEditorView(model_, state_, state_.sharedEditor(), detail_);
            editorView_->onTest = [this] { test(); };
            detail_->addWidget(editorView_);
        }
        shownEditor_ = editor;
    } else if (editorView_) {
        editorView_->refresh();
    }
    detail_->setCurrentWidget(editorView_ ? static_cast<QWidget*>(editorView_) : emptyState_);
}

void MacrosTab::refreshDialogs() {
    // unsavedDialog_ keeps repeated refreshes from opening a second question while one is open.
    if (state_.pendingSwitch() && !unsavedDialog_) {
        const MacroEditorModel* editor = state_.editor();
        auto* dialog = ConfirmationBox::make(L("Save the changes to “%@”?", editor ? editor->name() : std::string()),
                                             this);
        QPushButton* save = dialog->addButton(macrosText(L("Save")), QMessageBox::AcceptRole);
        QPushButton* discard = dialog->addButton(macrosText(L("Discard Changes")), QMessageBox::DestructiveRole);
        QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
        connect(dialog, &QMessageBox::finished, this, [this, dialog, save, discard](int) {
            const QAbstractButton* clicked = dialog->clickedButton();
            // Save gives 1, Discard 2, and Cancel, Escape or closing the box give 0.
            answerUnsaved(dialog, clicked == save ? 1 : clicked == discard ? 2 : 0);
        });
        unsavedDialog_ = dialog;
        // Saving keeps the work: Return saves, Escape cancels.
        ConfirmationBox::open(*dialog, save, cancel);
    } else if (!state_.pendingSwitch() && unsavedDialog_) {
        // The switch was settled elsewhere: disconnecting first keeps the box's finished signal
        // from calling answerUnsaved as it closes.
        QMessageBox* dialog = std::exchange(unsavedDialog_, nullptr);
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }

    if (state_.macroPendingDeletion() && !deletionDialog_) {
        deletionDialog_ = CommandsViewParts::deletionConfirmation(
            L("Delete the macro “%@”?", state_.macroPendingDeletion()->name),
            [this](bool confirmed) {
                // The pending macro is read again when the answer comes, and a confirmed deletion
                // does nothing if it was cleared meanwhile.
                deletionDialog_ = nullptr;
                const auto macro = state_.macroPendingDeletion();
                if (confirmed && macro)
                    state_.remove(*macro);
                else
                    state_.setMacroPendingDeletion(std::nullopt);
            },
            this);
    } else if (!state_.macroPendingDeletion() && deletionDialog_) {
        // Same as the unsaved question: disconnect, then close, so the closing box's answer is
        // never handled.
        QMessageBox* dialog = std::exchange(deletionDialog_, nullptr);
        dialog->disconnect(this);
        dialog->close();
        dialog->deleteLater();
    }
}

void MacrosTab::answerUnsaved(QMessageBox* dialog, int choice) {
    // Runs from the box's finished signal, so the box is deleted later rather than here.
    unsavedDialog_ = nullptr;
    dialog->deleteLater();
    switch (choice) {
        case 1: state_.resolvePendingSwitch(true); break;
        case 2:
            // The target is copied before the pending switch is cleared, and switchTo then opens
            // it without saving.
            if (const auto target = state_.pendingSwitch()) {
                state_.setPendingSwitch(std::nullopt);
                state_.switchTo(*target);
            }
            break;
        // Cancel clears the pending switch; the refresh that follows puts the highlight back on
        // the open macro.
        default: state_.setPendingSwitch(std::nullopt); break;
    }
}

void MacrosTab::rowClicked(int row) {
    // Ignores selection changes made while refreshList fills the list and rows outside rowIDs_.
    if (fillingList_ || row < 0 || row >= static_cast<int>(rowIDs_.size())) return;
    const MacroEditorModel* editor = state_.editor();
    const UUID id = rowIDs_[static_cast<std::size_t>(row)];
    // Picking the macro that is already open asks nothing.
    if (editor && editor->id() == id) return;
    state_.requestSwitch(MacrosTabModel::PendingSwitch::macro(id));
    // The highlight stays on the open macro while the question is asked.
    scheduleRefresh();
}

void MacrosTab::duplicateRow(int row) {
    // Sorting again gives the order the list was filled in, so the row names the macro it shows;
    // rows out of range do nothing.
    const auto macros = listed(model_->macros());
    if (row >= 0 && row < static_cast<int>(macros.size())) state_.duplicate(macros[static_cast<std::size_t>(row)]);
}

void MacrosTab::askToDeleteRow(int row) {
    const auto macros = listed(model_->macros());
    if (row >= 0 && row < static_cast<int>(macros.size()))
        state_.setMacroPendingDeletion(macros[static_cast<std::size_t>(row)]);
}

// The tab does not wait for the test: the task runs on the executor.
void MacrosTab::test() { spawn(executor_, state_.test()); }

}  // namespace vexmoor
