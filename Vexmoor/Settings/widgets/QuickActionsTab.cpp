/*
 * Builds the quick action editor and the tab that lists quick actions. The tab builds one row per
 * quick action from the settings. Edit and New put an editor model into the tab model, and the
 * editor notification makes showSheet open a QuickActionEditorSheet around that shared editor on a
 * later turn. The sheet's view writes each user edit into the editor model and refreshes from it
 * when it or the settings model notifies, rebuilding only the parts whose inputs changed. Save and
 * Cancel go through the tab model. Dismissing the sheet cancels its editor only while that editor
 * is still current; destroying the tab keeps it.
 */
#include "Vexmoor/Settings/widgets/QuickActionsTab.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/DialogEdge.hpp"
#include "Vexmoor/Controls/widgets/HotkeyRecorderView.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/MacroStepPresentation.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"
#include "Vexmoor/Settings/widgets/MacroStepRow.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vexmoor {
namespace {

using QuickKind = QuickActionEditorModel::Kind;

QString quickText(const std::string& text) { return QString::fromStdString(text); }

// Plug-ins and chains are the refs that get placed, so only they get the default-target box and
// placement picker in refreshItemFields.
bool quickRefPlaces(const ItemRef& ref) {
    return ref.kind() == ItemRef::Kind::plugin || ref.kind() == ItemRef::Kind::chain;
}

// Commands and macros are the refs that repeat, so only they get the times stepper.
bool quickRefRepeats(const ItemRef& ref) {
    return ref.kind() == ItemRef::Kind::command || ref.kind() == ItemRef::Kind::macro;
}

// An instrument known to the directory: its placements start in the
// instrument slot.
bool quickRefIsInstrument(const ItemRef& ref, const ItemDirectory& directory) {
    // A chain, or any ref that is not a plug-in, counts as no instrument; so does a plug-in the
    // directory doesn't know.
    const auto* pluginRef = ref.as<ItemRef::PluginRef>();
    if (!pluginRef) return false;
    const Plugin* plugin = directory.plugin(pluginRef->uid);
    return plugin && plugin->isInstrument();
}

void quickClearLayout(QVBoxLayout& layout) {
    // Takes items from the front until the layout is empty; each widget is hidden at once so it
    // vanishes before its deferred deletion, and deleting the item frees only the layout item.
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel* quickFieldLabel(const std::string& text, QWidget* parent) {
    auto* label = ControlStyle::plainLabel(text, ControlStyle::bodySize, FontWeight::regular, parent);
    // Right-aligned so that labels of different lengths end at one edge once the constructor gives
    // them all the same fixed width.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A pane that shows whichever of its children are visible, and nothing
// more: hidden kinds take no room.
QWidget* quickPane(QWidget* parent, QVBoxLayout*& layout) {
    // The layout comes back through `layout` so the caller can fill the pane; zero margins mean
    // the pane adds no inset of its own.
    auto* pane = new QWidget(parent);
    layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return pane;
}

// A summary on one line: cut short with an ellipsis where the row is too
// narrow, so the row's buttons stay in view.
class QuickSummaryLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // A minimum width of zero lets the row squeeze the label below its text's width; QLabel's own
    // hint would keep the whole text and push the buttons out.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Paints the text elided to the current width instead of QLabel's painting, while text() keeps
    // the whole summary for the tooltip set in build.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(contentsRect(), static_cast<int>(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

}  // namespace

// --- Editor view ------------------------------------------------------------

QuickActionEditorView::QuickActionEditorView(std::shared_ptr<SettingsModel> model, QuickActionsTabModel& state,
                                             std::shared_ptr<QuickActionEditorModel> editor, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), state_(state), editor_(std::move(editor)) {
    // The sheet gives itself the same fixedSize, so the view fills it exactly.
    setFixedSize(fixedSize);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    title_ = ControlStyle::plainLabel(editor_->isNew() ? L("New Quick Action") : L("Edit Quick Action"), 15,
                                      FontWeight::bold, this);
    stack->addWidget(title_);

    // The labels of the labelled rows share one column.
    QLabel* shortcutLabel = quickFieldLabel(L("Shortcut"), this);
    QLabel* kindLabel = quickFieldLabel(L("Does"), this);
    QLabel* textLabel = quickFieldLabel(L("Text"), this);
    QLabel* actionLabel = quickFieldLabel(L("Action"), this);
    // The widest label sets the column: if "Shortcut" is 60 wide and "Action" 48, all four become
    // 60. The same width plus the rows' 8 of spacing indents the item pane.
    int labelWidth = 0;
    for (QLabel* label : {shortcutLabel, kindLabel, textLabel, actionLabel})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel* label : {shortcutLabel, kindLabel, textLabel, actionLabel}) label->setFixedWidth(labelWidth);

    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->setSpacing(8);
    shortcutRow->addWidget(shortcutLabel, 0, Qt::AlignTop);
    recorder_ = new HotkeyRecorderView(model_->sharedEngine(), model_->formatter(), this);
    recorder_->setCombo(editor_->hotkey());
    // Clearing is refused here, so the recorder itself offers no way to leave the action without a
    // shortcut.
    recorder_->setAllowsClearing(false);
    // Settings are read at each check, so clashes follow the latest settings; the model and this
    // action's id are captured by value, not the view.
    recorder_->setIsTaken([model = model_, id = editor_->id()](const KeyCombo& combo) {
        return HotkeyOwnership::conflict(combo, model->settings(), HotkeyStatus::Purpose::quickAction(id));
    });
    // The editor's change notification schedules a refresh, which resets the recorder only when
    // its combo differs.
    recorder_->setOnChange([editor = editor_](std::optional<KeyCombo> combo) { editor->setHotkey(std::move(combo)); });
    shortcutRow->addWidget(recorder_, 1);
    // Level with the recorder's button, not with the lines under it.
    shortcutLabel->setFixedHeight(recorder_->recordButton().sizeHint().height());
    stack->addLayout(shortcutRow);

    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(8);
    kindRow->addWidget(kindLabel, 0, Qt::AlignTop);
    auto* kindColumn = new QVBoxLayout;
    kindColumn->setSpacing(4);
    kinds_ = new QButtonGroup(this);
    const std::pair<QuickKind, std::string> kindChoices[] = {
        {QuickKind::openWithText, L("Open the palette with text")},
        {QuickKind::runItem, L("Run an item")},
        {QuickKind::slotAction, L("Run a slot action")},
    };
    for (const auto& [kind, label] : kindChoices) {
        auto* button = new QRadioButton(quickText(label), this);
        // Each button's id is its kind's integer value, so idClicked casts the id back to a kind
        // and kindButton finds the button by kind.
        kinds_->addButton(button, static_cast<int>(kind));
        kindColumn->addWidget(button);
    }
    connect(kinds_, &QButtonGroup::idClicked, this,
            [this](int id) { editor_->setKind(static_cast<QuickKind>(id)); });
    kindRow->addLayout(kindColumn, 1);
    // The label takes the first choice's height, so it sits level with the first radio button
    // rather than centred on the column.
    kindLabel->setFixedHeight(kinds_->buttons().front()->sizeHint().height());
    stack->addLayout(kindRow);

    // Open the palette with text.
    QVBoxLayout* textLayout = nullptr;
    textFields_ = quickPane(this, textLayout);
    auto* textRow = new QHBoxLayout;
    textRow->setSpacing(8);
    // The label was made with the view as parent; moving it into the pane makes it hide with the
    // pane.
    textLabel->setParent(textFields_);
    textRow->addWidget(textLabel);
    text_ = new QLineEdit(textFields_);
    text_->setAccessibleName(quickText(L("Text")));
    text_->setPlaceholderText(quickText(L("Text")));
    // textEdited fires only for the user's typing, so the setText in refresh does not feed back
    // into the editor.
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_->setText(text.toStdString()); });
    textRow->addWidget(text_, 1);
    textLayout->addLayout(textRow);
    textLayout->addWidget(new SettingNote(L("For example “/p ” opens the palette searching plug-ins."),
                                          SettingNote::Style::info, textFields_));
    stack->addWidget(textFields_);

    // Run an item.
    QVBoxLayout* itemLayout = nullptr;
    itemFields_ = quickPane(this, itemLayout);
    // Under the choices: this kind has no label of its own.
    itemLayout->setContentsMargins(labelWidth + 8, 0, 0, 0);
    // The search index is looked up through the model at each call rather than held by the field.
    search_ = new ItemSearchFieldView([model = model_]() -> const SearchIndex& { return model->engine().searchIndex(); },
                                      SearchScope::all(), L("Search what to run"), 8, itemFields_);
    // Picking sets the ref; the next refresh hides the search and builds the item's row in its
    // place.
    search_->setOnPick([editor = editor_](const ItemRef& ref) { editor->setRef(ref); });
    itemLayout->addWidget(search_);
    // The detail pane inside the item pane is the part refreshItemFields empties and rebuilds.
    itemDetail_ = quickPane(itemFields_, itemDetailLayout_);
    itemLayout->addWidget(itemDetail_);
    stack->addWidget(itemFields_);

    // Run a slot action.
    QVBoxLayout* slotLayout = nullptr;
    slotFields_ = quickPane(this, slotLayout);
    auto* slotRow = new QHBoxLayout;
    slotRow->setSpacing(8);
    actionLabel->setParent(slotFields_);
    slotRow->addWidget(actionLabel);
    slotAction_ = new QComboBox(slotFields_);
    slotAction_->setAccessibleName(quickText(L("Action")));
    // Each entry carries its action's integer as data, so activated and refreshSlotFields look
    // actions up by data, not by position.
    for (SlotAction action : {SlotAction::toggleBypass, SlotAction::toggleOn, SlotAction::toggleEditor, SlotAction::clear})
        slotAction_->addItem(quickText(MacroStepPresentation::actionName(action)), static_cast<int>(action));
    // activated fires only on the user's choice, not on the setCurrentIndex made by
    // refreshSlotFields.
    connect(slotAction_, &QComboBox::activated, this, [this](int index) {
        editor_->setSlotAction(static_cast<SlotAction>(slotAction_->itemData(index).toInt()));
    });
    slotRow->addWidget(slotAction_);
    // The holder keeps the slot stepper's place in the row, since refreshSlotFields replaces the
    // stepper whole and adds the new one to the holder's layout.
    slotStepperHolder_ = new QWidget(slotFields_);
    auto* holderLayout = new QHBoxLayout(slotStepperHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    slotRow->addWidget(slotStepperHolder_);
    slotRow->addStretch(1);
    slotLayout->addLayout(slotRow);
    slotLayout->addWidget(new SettingNote(L("Acts on the track selected in Cubase."), SettingNote::Style::info,
                                          slotFields_));
    stack->addWidget(slotFields_);

    stack->addStretch(1);

    // A holder keeps the problem note's place between the stretch and the banner, just above the
    // buttons, whether or not a note is shown.
    auto* problemHolder = new QWidget(this);
    problemLayout_ = new QVBoxLayout(problemHolder);
    problemLayout_->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(problemHolder);
    // A refused save leaves the sheet open over the window's banner.
    failure_ = new SheetBannerNote(model_, this);
    stack->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(quickText(L("Cancel")), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { state_.cancelEditor(); });
    buttons->addWidget(cancel_);
    save_ = new QPushButton(quickText(L("Save")), this);
    save_->setAutoDefault(false);
    // Return presses Save; neither button takes the default just by having focus.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { state_.saveEditor(); });
    buttons->addWidget(save_);
    stack->addLayout(buttons);

    // Any change of the editor, and of the settings (clashes), the
    // directory (titles, existence) or the track's slot count.
    editorSubscription_ = state_.observe(QuickActionsTabModel::Field::editor, [this] { scheduleRefresh(); });
    for (auto field : {SettingsModel::Field::settings, SettingsModel::Field::directory,
                       SettingsModel::Field::indexRevision, SettingsModel::Field::insertSlotCount})
        modelSubscriptions_.push_back(model_->observe(field, [this] { scheduleRefresh(); }));
    // Refreshes once at once so the view shows the editor's state before any notification arrives.
    refresh();
}

QRadioButton& QuickActionEditorView::kindButton(QuickKind kind) const {
    // Every button in kinds_ is a QRadioButton added under its kind's id, one for each of the
    // three kinds.
    return *static_cast<QRadioButton*>(kinds_->button(static_cast<int>(kind)));
}

void QuickActionEditorView::scheduleRefresh() { refreshTurn_.schedule(); }

void QuickActionEditorView::refresh() {
    // Sets the combo only when it differs, so an unchanged editor does not reset the recorder.
    if (recorder_->combo() != editor_->hotkey()) recorder_->setCombo(editor_->hotkey());
    const QuickKind kind = editor_->kind();
    kindButton(kind).setChecked(true);
    // Only the current kind's pane is visible; the others take no room in the stack.
    textFields_->setVisible(kind == QuickKind::openWithText);
    itemFields_->setVisible(kind == QuickKind::runItem);
    slotFields_->setVisible(kind == QuickKind::slotAction);

    const QString text = quickText(editor_->text());
    if (text_->text() != text) text_->setText(text);
    refreshItemFields();
    refreshSlotFields();
    refreshProblem();
}

void QuickActionEditorView::refreshItemFields() {
    const auto& ref = editor_->ref();
    // The search shows only while no item is chosen.
    search_->setVisible(!ref);
    const ItemShown shown{ref, editor_->placement(), editor_->times(), model_->insertSlotCount(),
                          model_->indexRevision()};
    // The detail is rebuilt only when the ref, placement, times, slot count or index revision
    // differ from the last build, so a text edit leaves these widgets as they are.
    if (itemShown_ == shown) return;
    itemShown_ = shown;
    quickClearLayout(*itemDetailLayout_);
    // These pointers named widgets that quickClearLayout just queued for deletion.
    itemRow_ = nullptr;
    change_ = nullptr;
    defaultTarget_ = nullptr;
    placement_ = nullptr;
    times_ = nullptr;
    itemDetail_->setVisible(ref.has_value());
    if (!ref) return;

    const ItemDirectory& directory = model_->directory();
    itemRow_ = new QWidget(itemDetail_);
    auto* rowLayout = new QHBoxLayout(itemRow_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    rowLayout->addWidget(new ItemRowLabel(directory.symbol(*ref), directory.title(*ref), directory.subtitle(*ref),
                                          !directory.exists(*ref), itemRow_),
                         1, Qt::AlignVCenter);
    change_ = new QPushButton(quickText(L("Change")), itemRow_);
    change_->setAutoDefault(false);
    // Placement and times stay for the next item.
    connect(change_, &QPushButton::clicked, this, [editor = editor_] { editor->setRef(std::nullopt); });
    rowLayout->addWidget(change_, 0, Qt::AlignVCenter);
    itemDetailLayout_->addWidget(itemRow_);

    if (quickRefPlaces(*ref)) {
        const bool isInstrument = quickRefIsInstrument(*ref, directory);
        defaultTarget_ = new QCheckBox(quickText(L("Use the default target")), itemDetail_);
        // Checked while the editor has no placement; the picker below appears only when a
        // placement is set.
        defaultTarget_->setChecked(!editor_->placement());
        // isInstrument goes with the change so the editor can start an instrument's placement in
        // the instrument slot.
        connect(defaultTarget_, &QCheckBox::toggled, this, [editor = editor_, isInstrument](bool on) {
            editor->setUsesDefaultTarget(on, isInstrument);
        });
        itemDetailLayout_->addWidget(defaultTarget_);
        if (const auto& placement = editor_->placement()) {
            placement_ = new PlacementPicker(
                *placement, model_->insertSlotCount(), isInstrument,
                [editor = editor_](PluginPlacement chosen) { editor->setPlacement(chosen); }, itemDetail_);
            itemDetailLayout_->addWidget(placement_, 0, Qt::AlignLeft);
        }
    }
    if (quickRefRepeats(*ref)) {
        // From 1 to 99 in steps of 1, labelled for example "Times: 3".
        times_ = new ValueStepper(
            editor_->times(), 1, 99, 1, [](std::int64_t times) { return L("Times: %ld", times); },
            [editor = editor_](std::int64_t times) { editor->setTimes(times); }, itemDetail_);
        itemDetailLayout_->addWidget(times_, 0, Qt::AlignLeft);
    }
}

void QuickActionEditorView::refreshSlotFields() {
    const int index = slotAction_->findData(static_cast<int>(editor_->slotAction()));
    if (slotAction_->currentIndex() != index) slotAction_->setCurrentIndex(index);
    // The stepper's maximum follows the track's slot count, so it is rebuilt when the slot or that
    // count changes.
    const auto shown = std::pair(editor_->slot(), model_->insertSlotCount());
    if (slotShown_ == shown) return;
    slotShown_ = shown;
    // The old stepper is hidden at once and deleted later.
    if (slot_) {
        slot_->hide();
        slot_->deleteLater();
    }
    slot_ = new ValueStepper(
        editor_->slot(), 0, MacroStepPresentation::slotActionMaximum(model_->insertSlotCount()), 1,
        MacroStepPresentation::slotLabel, [editor = editor_](std::int64_t slot) { editor->setSlot(slot); },
        slotStepperHolder_);
    slotStepperHolder_->layout()->addWidget(slot_);
}

void QuickActionEditorView::refreshProblem() {
    const auto problem = state_.problem(*editor_);
    // Save stays disabled while the tab model reports any problem with the editor.
    save_->setEnabled(!problem);
    // Skips the rebuild when the same problem is already shown, or when none was and none is; the
    // pointer test rebuilds if the note and the problem disagree.
    if (problem == shownProblem_ && (problem_ != nullptr) == problem.has_value()) return;
    shownProblem_ = problem;
    quickClearLayout(*problemLayout_);
    problem_ = nullptr;
    if (problem) {
        problem_ = new SettingNote(*problem, SettingNote::Style::warning, problemLayout_->parentWidget());
        problemLayout_->addWidget(problem_);
    }
}

// --- Sheet ------------------------------------------------------------------

QuickActionEditorSheet::QuickActionEditorSheet(std::shared_ptr<SettingsModel> model, QuickActionsTabModel& state,
                                               std::shared_ptr<QuickActionEditorModel> editor, QWidget* parent)
    : QDialog(parent) {
    // Window-modal, so only the window under the sheet is blocked.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(quickText(editor->isNew() ? L("New Quick Action") : L("Edit Quick Action")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QuickActionEditorView(std::move(model), state, std::move(editor), this);
    layout->addWidget(view_);
    setFixedSize(QuickActionEditorView::fixedSize);
    DialogEdge::add(*this);
}

void QuickActionEditorSheet::reject() {
    // Escape, the window's close button or Cancel: the user dismissed it.
    const auto dismiss = onDismiss;
    QDialog::reject();
    if (dismiss) dismiss();
}

// --- Tab --------------------------------------------------------------------

QuickActionsTab::QuickActionsTab(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : SettingsFormPage(parent), model_(std::move(model)), state_(model_->quickActionsTab()) {
    using Field = SettingsModel::Field;
    // Status feeds the registration warnings; the directory and index revision feed the summaries
    // and the missing-item colour.
    for (Field field : {Field::settings, Field::directory, Field::indexRevision, Field::status})
        modelSubscriptions_.push_back(model_->observe(field, [this] { scheduleRebuild(); }));
    // Editor changes open, replace or close the sheet on a later turn through showSheet.
    editorSubscription_ = state_.observe(QuickActionsTabModel::Field::editor, [this] { scheduleSheet(); });
    rebuild();
    // A kept editor shows again when the tab comes back.
    scheduleSheet();
}

QuickActionsTab::~QuickActionsTab() {
    // Going away with the tab is not dismissing the sheet: the editor and
    // its edits stay in the tab model.
    if (sheet_) sheet_->onDismiss = nullptr;
}

void QuickActionsTab::build(SettingsFormBuilder& form) {
    const SettingsModel& model = *model_;
    const auto& quickActions = model.settings().quickActions;
    QWidget* content = form.content();
    // build runs again on every rebuild, so the row records start empty each time.
    rows_.clear();
    emptyText_ = nullptr;

    form.section(L("Quick actions"));
    if (quickActions.empty()) emptyText_ = form.dimmed(L("No quick actions yet."));
    const Appearance appearance = AppStyle::appearance(*content);
    for (const QuickAction& quickAction : quickActions) {
        QHBoxLayout* line = form.controlRow();
        Row row{};
        row.shortcut = ControlStyle::plainLabel(model.formatter().display(quickAction.hotkey), ControlStyle::bodySize,
                                                FontWeight::regular, content);
        row.shortcut->setMinimumWidth(70);
        row.shortcut->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->addWidget(row.shortcut, 0, Qt::AlignVCenter);

        // Only a Run action names an item, so only it can show as missing, in red.
        const auto* run = std::get_if<QuickAction::Run>(&quickAction.action);
        const bool missing = run && !model.directory().exists(run->ref);
        row.summary = new QuickSummaryLabel(quickText(state_.describe(quickAction.action)), content);
        // Plain text, so the description shows literally; the tooltip gives it whole when the row
        // elides it.
        row.summary->setTextFormat(Qt::PlainText);
        row.summary->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
        row.summary->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row.summary->setToolTip(row.summary->text());
        ControlStyle::setTextColor(*row.summary,
                                   AppStyle::color(missing ? AppColor::red : AppColor::label, appearance));
        line->addWidget(row.summary, 1, Qt::AlignVCenter);

        // The warning icon appears only when HotkeyOwnership reports a problem for this action's
        // hotkey; its tooltip gives the problem.
        if (const auto problem = HotkeyOwnership::registrationProblem(
                HotkeyStatus::Purpose::quickAction(quickAction.id), model.status())) {
            row.registrationWarning = new QLabel(content);
            row.registrationWarning->setPixmap(
                ControlStyle::symbol("exclamationmark.octagon", 13, AppStyle::color(AppColor::red, appearance)));
            row.registrationWarning->setToolTip(quickText(*problem));
            line->addWidget(row.registrationWarning, 0, Qt::AlignVCenter);
        }
        // The row's action is captured by value, so the editor starts from a copy of it as it was
        // when the list was built.
        row.edit = form.button(line, L("Edit"), [this, quickAction] {
            state_.setEditor(std::make_shared<QuickActionEditorModel>(quickAction));
        });
        row.remove = CommandsViewParts::symbolButton("trash", L("Delete the quick action"), content);
        // At once, without asking.
        QObject::connect(row.remove, &QToolButton::clicked, row.remove, [this, quickAction] {
            state_.remove(quickAction);
            // The list is rebuilt on a later turn, not inside the button's own click.
            scheduleRebuild();
        });
        line->addWidget(row.remove, 0, Qt::AlignVCenter);
        rows_.push_back(row);
    }
    QHBoxLayout* newRow = form.controlRow();
    new_ = form.button(newRow, L("New Quick Action"),
                       [this] { state_.setEditor(std::make_shared<QuickActionEditorModel>()); });
    newRow->addStretch(1);
    form.note(SettingsText::quickActionsScope(model.settings().hotkeyScope), SettingNote::Style::info);
}

void QuickActionsTab::scheduleSheet() { sheetTurn_.schedule(); }

void QuickActionsTab::showSheet() {
    const QuickActionEditorModel* editor = state_.editor();
    // Compares the editor object itself: edits within the same editor keep the sheet, and only a
    // new or cleared editor replaces or closes it.
    if (editor == sheetEditor_) return;
    if (sheet_) {
        QuickActionEditorSheet* old = std::exchange(sheet_, nullptr);
        // Its callback is cleared first, so nothing from the old sheet can cancel the editor shown
        // next.
        old->onDismiss = nullptr;
        old->hide();
        old->deleteLater();
    }
    sheetEditor_ = editor;
    if (!editor) return;
    // The sheet gets the shared editor, the same object state_.editor() returns, so the pointer
    // check above keeps matching it.
    sheet_ = new QuickActionEditorSheet(model_, state_, state_.sharedEditor(), this);
    const UUID id = editor->id();
    // Captures the id rather than the editor, so a later dismissal cancels only the editor this
    // sheet was built for.
    sheet_->onDismiss = [this, id] {
        // Only the editor this sheet shows; a newer one stays.
        if (state_.editor() && state_.editor()->id() == id) state_.cancelEditor();
    };
    // open() shows the sheet window-modal and returns at once, without a nested event loop.
    sheet_->open();
}

}  // namespace vexmoor
