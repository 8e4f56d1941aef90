/*
 * Builds the chain editor sheet and the name prompt sheet. ChainEditorView writes each user edit
 * into the shared ChainEditorModel: name typing, drags, row arrows and remove buttons, and plug-in
 * picks from the search. refresh then pulls the name, the rows and Save's enabled state back from
 * that model. Rows are rebuilt only when the editor's uid list differs from shownUids_, which is
 * reset to force a rebuild after a drop or a directory or index change. NamePrompt writes each
 * keystroke into its binding and enables confirm only while the trimmed name is non-empty.
 */
#include "Vexmoor/Settings/widgets/ChainEditorView.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/ChainEditorModel.hpp"
#include "Vexmoor/Settings/widgets/BannerView.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"
#include "Vexmoor/Settings/widgets/ReorderButtons.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace vexmoor {
namespace {

QString chainEditorText(const std::string& text) { return QString::fromStdString(text); }

// Return in the search field picks its first row and goes no further: in a
// sheet it would also press the default button and save.
class ChainSearchReturnFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Consumes Return and Enter, re-emitting returnPressed on the watched line edit so the search
    // still picks its row; every other event and key passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (auto* field = qobject_cast<QLineEdit*>(watched)) Q_EMIT field->returnPressed();
        // The key is swallowed even when the watched object is not a line edit, so it never
        // reaches the sheet's default button.
        return true;
    }
};

}  // namespace

ChainEditorView::ChainEditorView(std::shared_ptr<SettingsModel> model, std::shared_ptr<ChainEditorModel> editor,
                                 std::function<void()> onSave, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), editor_(std::move(editor)) {
    setFixedSize(sheetSize);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    // The title depends only on whether the editor is new; refresh never changes it.
    title_ = ControlStyle::plainLabel(editor_->isNew() ? L("New Chain") : L("Edit Chain"), 15, FontWeight::bold, this);
    stack->addWidget(title_);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(chainEditorText(L("Name")));
    // textEdited fires only for the user's own edits, not for setText, so refresh writing the name
    // back does not loop into setName.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_->setName(text.toStdString()); });
    stack->addWidget(name_);

    list_ = new QListWidget(this);
    list_->setMinimumHeight(160);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    ItemRowLabel::followSelection(*list_);
    // A drop has moved the list's own rows; the editor follows, and the
    // rows are drawn again from it once the drop is over, also when the
    // editor kept its order (one of two equal entries dropped over the
    // other): the moved rows would show their old numbers and arrows.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // Moves seen while refreshRows fills the list come from the view itself, not from
                // the user, and must not reach the editor.
                if (fillingRows_) return;
                std::set<std::size_t> offsets;
                // The inclusive range first..last becomes a set of offsets; dragging rows 1 and 2
                // gives {1, 2}, and destination is passed on as Qt reports it.
                for (int row = first; row <= last; ++row) offsets.insert(static_cast<std::size_t>(row));
                editor_->move(offsets, static_cast<std::size_t>(destination));
                // With the shown uids forgotten, the queued refresh rebuilds the rows even when
                // the editor's order came out unchanged.
                shownUids_.reset();
                QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
            });
    stack->addWidget(list_, 1);

    // The index is fetched through the lambda on each use; the lambda holds its own copy of the
    // model pointer, not this.
    search_ =
        new ItemSearchFieldView([model = model_]() -> const SearchIndex& { return model->engine().searchIndex(); },
                                SearchScope::fxPlugins(), L("Add a plug-in"), 8, this);
    search_->setOnPick([this](const ItemRef& ref) {
        // Only plug-in picks are added to the chain; a pick of any other item kind is ignored.
        if (const auto* plugin = ref.as<ItemRef::PluginRef>()) editor_->add(plugin->uid);
    });
    // The filter is parented to the search view, so Qt deletes it together with that view.
    search_->field().installEventFilter(new ChainSearchReturnFilter(search_));
    stack->addWidget(search_);

    stack->addWidget(new SettingNote(L("The chain inserts its plug-ins in this order after the last used slot."),
                                     SettingNote::Style::info, this));
    // A refused save leaves the sheet open over the window's banner.
    failure_ = new SheetBannerNote(model_, this);
    stack->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(chainEditorText(L("Cancel")), this);
    // Without auto-default, Cancel does not become the default while it has focus, so Return still
    // goes to Save.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
    buttons->addWidget(cancel_);
    save_ = new QPushButton(chainEditorText(L("Save")), this);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this, onSave = std::move(onSave)] {
        // canSave is asked again when the button is clicked, not only through the enabled state
        // that refresh last set.
        if (editor_->canSave()) onSave();
    });
    buttons->addWidget(save_);
    stack->addLayout(buttons);

    // A directory or index change can alter titles, subtitles and missing marks without touching
    // the uids, so both force a row rebuild.
    for (auto field : {SettingsModel::Field::directory, SettingsModel::Field::indexRevision})
        subscriptions_.push_back(model_->observe(field, [this] {
            shownUids_.reset();
            refresh();
        }));
    // shownUids_ starts empty, so this first refresh always builds the rows.
    refresh();
}

ChainEditorView::~ChainEditorView() = default;

void ChainEditorView::refresh() {
    const QString name = chainEditorText(editor_->name());
    // setText would move the cursor to the end, so the name is written only when it differs from
    // what is shown.
    if (name_->text() != name) name_->setText(name);
    // An empty shownUids_ never equals the editor's list, so resetting it always forces a rebuild.
    if (shownUids_ != editor_->uids()) refreshRows();
    save_->setEnabled(editor_->canSave());
}

// Drops every row widget and builds one per uid in insert order; fillingRows_ stays set throughout
// so the list's own row changes are not sent to the editor.
void ChainEditorView::refreshRows() {
    fillingRows_ = true;
    list_->clear();
    rows_.clear();
    const ItemDirectory& directory = model_->directory();
    const auto& uids = editor_->uids();
    const auto count = static_cast<std::ptrdiff_t>(uids.size());
    for (std::ptrdiff_t position = 0; position < count; ++position) {
        const ItemRef ref = ItemRef::plugin(uids[static_cast<std::size_t>(position)]);
        Row row;
        // Numbers are one-based: the third uid shows as "3.".
        row.number = std::to_string(position + 1) + ".";
        row.title = directory.title(ref);
        // A uid the directory does not have is still listed, marked missing and subtitled "Not
        // installed" instead of the directory's subtitle.
        row.isMissing = !directory.exists(ref);
        row.subtitle = row.isMissing ? std::optional(L("Not installed")) : directory.subtitle(ref);

        auto* widget = new QWidget;
        auto* layout = new QHBoxLayout(widget);
        layout->setContentsMargins(4, 2, 4, 2);
        layout->setSpacing(8);
        QLabel* number = CommandsViewParts::secondaryLabel(row.number, widget);
        // Digits of equal width: the numbers line up down the list.
        number->setFixedWidth(number->fontMetrics().horizontalAdvance(QString("00.")) + 2);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(number, 0, Qt::AlignVCenter);
        layout->addWidget(new ItemRowLabel(directory.symbol(ref), row.title, row.subtitle, row.isMissing, widget), 1,
                          Qt::AlignVCenter);
        // The up arrow is offered on every row but the first and the down arrow on every row but
        // the last; with three rows only the middle one gets both.
        row.reorder = new ReorderButtons(
            position > 0, position < count - 1,
            [editor = editor_, position](std::int64_t step) { editor->move(position, step); }, widget);
        layout->addWidget(row.reorder, 0, Qt::AlignVCenter);
        row.remove = CommandsViewParts::symbolButton("minus.circle", L("Remove from the chain"), widget);
        connect(row.remove, &QToolButton::clicked, widget,
                [editor = editor_, position] { editor->remove(static_cast<std::size_t>(position)); });
        layout->addWidget(row.remove, 0, Qt::AlignVCenter);

        auto* item = new QListWidgetItem(list_);
        // Each row is as high as its widget asks, but never under 34.
        item->setSizeHint(QSize(0, std::max(widget->sizeHint().height(), 34)));
        list_->setItemWidget(item, widget);
        rows_.push_back(row);
    }
    shownUids_ = uids;
    fillingRows_ = false;
}

// The binding is the only place the name lives; confirming reads nothing back from this widget.
NamePrompt::NamePrompt(const std::string& title, SettingsModel::Binding<std::string> name,
                       const std::string& confirmTitle, std::function<void()> onConfirm, std::function<void()> onCancel,
                       QWidget* parent)
    : QWidget(parent), binding_(std::move(name)), onConfirm_(std::move(onConfirm)) {
    setFixedWidth(sheetWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    title_ = ControlStyle::plainLabel(title, ControlStyle::bodySize, FontWeight::semibold, this);
    title_->setWordWrap(true);
    stack->addWidget(title_);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QString::fromStdString(L("Name")));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        binding_.set(text.toStdString());
        refresh();
    });
    // Return reaches the confirm button, the sheet's default: disabled, it
    // does nothing.
    stack->addWidget(name_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QString::fromStdString(L("Cancel")), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(QString::fromStdString(confirmTitle), this);
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(confirm_);
    stack->addLayout(buttons);
    refresh();
}

void NamePrompt::refresh() {
    const std::string name = binding_.get();
    const QString shown = QString::fromStdString(name);
    if (name_->text() != shown) name_->setText(shown);
    // Blank means empty after trimming horizontal whitespace, so a name of only spaces keeps
    // confirm disabled.
    confirm_->setEnabled(!unicode::trimmedHorizontalWhitespace(name).empty());
}

void NamePrompt::confirm() {
    // The bound name may have changed since refresh last enabled the button, so it is checked
    // again before onConfirm runs.
    if (unicode::trimmedHorizontalWhitespace(binding_.get()).empty()) return;
    onConfirm_();
}

}  // namespace vexmoor
