/*
 * Builds the details pane of the commands browser and its alias widgets. CommandDetails owns only
 * a scroll area, and each refresh throws away the whole content widget and rebuilds it from the
 * CommandsBrowserModel. The rebuilt content holds the shown command's facts, alias editor and hide
 * buttons, then the Hidden section and All Aliases. Button and chip actions call the browser and
 * then acted(). The alias text being typed survives rebuilds in aliasText_, and focus returns to
 * the field if it had it. AliasEditor and AliasChips keep no alias list of their own; adds and
 * removals leave through their callbacks.
 */
#include "Vexmoor/Settings/widgets/CommandDetails.hpp"

#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/FlowRow.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexmoor {

namespace {

using namespace CommandsViewParts;

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// A sentence in the secondary colour: it wraps in the narrow pane.
QLabel* sentenceLabel(const std::string& text, QWidget* parent) {
    QLabel* label = secondaryLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The text of a toggle, beside its box: it wraps where a check box's own
// text could not, and clicking it toggles the box as the box's text would.
class ToggleText final : public QLabel {
public:
    ToggleText(const std::string& text, QCheckBox& box, QWidget* parent) : QLabel(parent), box_(box) {
        setText(qtext(text));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        // The base handler runs first; only a left-button release that is still inside the label
        // toggles, and only while the box is enabled, so a press dragged out of the label does
        // nothing.
        if (event->button() == Qt::LeftButton && box_.isEnabled() && rect().contains(event->position().toPoint()))
            box_.click();
    }

private:
    QCheckBox& box_;
};

// A toggle whose text wraps, as a row of `rows`.
QCheckBox* wrappingToggle(const std::string& text, QVBoxLayout& rows, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    // The box carries no text of its own, so its accessible name holds the sentence instead.
    box->setAccessibleName(qtext(text));
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // AlignTop keeps the box beside the first line when the text wraps onto several.
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(new ToggleText(text, *box, parent), 1);
    rows.addLayout(row);
    return box;
}

// Buttons side by side, continuing on the next line where the pane is too
// narrow for them all.
QWidget* buttonRow(const std::vector<QPushButton*>& buttons, QWidget* parent) {
    auto* holder = new QWidget(parent);
    // The flow layout is installed on the holder, which is the one widget the caller adds.
    auto* flow = new FlowRow(holder);
    for (QPushButton* button : buttons) flow->addWidget(button);
    return holder;
}

// A form section: its heading, then a rounded group of rows.
struct DetailsSection {
    // The group frame's layout, where callers add the section's rows.
    QVBoxLayout* rows;

    DetailsSection(QVBoxLayout& into, QWidget* parent, const std::string& heading) {
        QLabel* title = plainLabel(heading, parent);
        title->setFont(AppStyle::font(13, FontWeight::semibold));
        title->setWordWrap(true);
        into.addWidget(title);
        auto* group = new QFrame(parent);
        group->setObjectName("group");
        // The object-name selector limits the style to this frame, so the widgets inside keep
        // their own look.
        group->setStyleSheet("QFrame#group { background: rgba(128, 128, 128, 0.10); border-radius: 8px; }");
        rows = new QVBoxLayout(group);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setSpacing(8);
        into.addWidget(group);
    }

    // The value takes the rest of the row, drawn at its trailing edge, and
    // wraps where the row is too narrow for it.
    void addRow(const std::string& label, const std::string& value, QWidget* parent) const {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(label, parent), 0, Qt::AlignTop);
        QLabel* shown = secondaryLabel(value, parent);
        shown->setWordWrap(true);
        shown->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Values can be selected with the mouse and copied.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(shown, 1);
        rows->addLayout(row);
    }
};

// Puts separator between parts and none at the ends: {"a", "b", "c"} with ", " gives "a, b, c",
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

// One chip per alias in the given order, each with an xmark button that calls onRemove with that
// alias; a chip never removes itself.
AliasChips::AliasChips(const std::vector<std::string>& aliases, std::function<void(const std::string&)> onRemove,
                       QWidget* parent)
    : QWidget(parent) {
    // More chips than the pane is wide go on further lines.
    auto* layout = new FlowRow(this, 6);
    // The tooltip is translated once and shared by every chip.
    const QString help = qtext(L("Remove the alias"));
    for (const std::string& alias : aliases) {
        auto* chip = new QFrame(this);
        chip->setObjectName("chip");
        chip->setStyleSheet("QFrame#chip { background: rgba(128, 128, 128, 0.22); border-radius: 9px; }");
        auto* inside = new QHBoxLayout(chip);
        inside->setContentsMargins(8, 1, 3, 1);
        inside->setSpacing(2);
        QLabel* text = plainLabel(alias, chip);
        text->setFont(AppStyle::font(10, FontWeight::regular));
        inside->addWidget(text);
        QToolButton* remove = symbolButton("xmark", help.toStdString(), chip);
        remove->setIconSize(QSize(9, 9));
        // onRemove and the alias are copied into each lambda, and the connection is tied to the
        // chip so it ends with that chip.
        QObject::connect(remove, &QToolButton::clicked, chip, [onRemove, alias] { onRemove(alias); });
        inside->addWidget(remove);
        layout->addWidget(chip);
    }
}

AliasEditor::AliasEditor(const std::vector<std::string>& aliases, std::function<bool(const std::string&)> onAdd,
                         std::function<void(const std::string&)> onRemove, QWidget* parent)
    : QWidget(parent), onAdd_(std::move(onAdd)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* heading = plainLabel(L("Aliases"), this);
    heading->setFont(AppStyle::font(13, FontWeight::semibold));
    layout->addWidget(heading);
    // With no aliases there is no chips row at all, and onRemove goes unused.
    if (!aliases.empty()) layout->addWidget(new AliasChips(aliases, std::move(onRemove), this));

    auto* entry = new QHBoxLayout;
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(qtext(L("New alias")));
    add_ = new QPushButton(qtext(L("Add")), this);
    entry->addWidget(field_, 1);
    entry->addWidget(add_);
    layout->addLayout(entry);
    layout->addWidget(
        new SettingNote(L("The palette also finds the item by its aliases."), SettingNote::Style::info, this));

    // textChanged fires for setText as well as typing; the outside callback runs only once it has
    // been set.
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        updateAddButton();
        if (textChanged) textChanged(text.toStdString());
    });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    QObject::connect(add_, &QPushButton::clicked, this, [this] { submit(); });
    updateAddButton();
}

void AliasEditor::submit() {
    // The pane redraws later, never inside this handler, so the field is
    // still here to empty after the model had its say.
    if (onAdd_(field_->text().toStdString())) field_->clear();
}

void AliasEditor::updateAddButton() {
    const std::string text = field_->text().toStdString();
    // Add is enabled only while the trimmed text is non-empty, so a field holding only spaces
    // keeps it disabled.
    add_->setEnabled(!CommandsBrowserModel::trimmedQuery(text).empty());
}

// Only the scroll area is built here; refresh fills it and finds it again by object name each
// time.
CommandDetails::CommandDetails(CommandsBrowserModel& browser, QWidget* parent) : QWidget(parent), browser_(browser) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("detailsScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    refresh();
}

void CommandDetails::refresh() {
    auto* scroll = findChild<QScrollArea*>("detailsScroll");
    // Whether the old alias field had focus is read before it goes, so focus can be handed to the
    // new one.
    const bool typing = aliasEditor_ && aliasEditor_->field().hasFocus();
    // Cleared first so no pointer to the outgoing editor outlives it.
    aliasEditor_ = nullptr;
    // takeWidget detaches the old content, and deleteLater defers its destruction to the event
    // loop instead of destroying it at once.
    if (QWidget* old = scroll->takeWidget()) old->deleteLater();

    // The content is built without a parent and handed to the scroll area only at the end.
    content_ = new QWidget;
    sections_ = new QVBoxLayout(content_);
    sections_->setContentsMargins(20, 16, 20, 16);
    sections_->setSpacing(10);

    const auto command = browser_.shownCommand();
    // With no command shown, only the Hidden and All Aliases sections are built.
    if (command) {
        const DetailsSection section(*sections_, content_, command->title);
        section.addRow(L("Category"), command->key.category, content_);
        section.addRow(L("Name in Cubase"), command->key.name, content_);
        if (const auto path = browser_.menuPath(command->key))
            section.addRow(L("Menu"), joined(*path, " \u203A "), content_);
        if (!command->keys.empty()) {
            std::vector<std::string> shown;
            // Each shortcut is formatted for display, and the shortcuts are separated by two
            // spaces.
            for (const auto& key : command->keys) shown.push_back(ShortcutFormatter::displayCubaseNotation(key));
            section.addRow(L("Shortcuts"), joined(shown, "  "), content_);
        }
        const ItemRef ref = ItemRef::command(command->key);
        aliasEditor_ = new AliasEditor(
            browser_.aliases(ref),
            [this, ref](const std::string& text) {
                // addAlias's result goes back to the editor, which empties its field only when the
                // alias was added.
                const bool done = browser_.addAlias(text, ref);
                acted();
                return done;
            },
            [this, ref](const std::string& alias) {
                browser_.removeAlias(alias, ref);
                acted();
            },
            content_);
        // The text typed before the rebuild is put back; textChanged is still unset here, so this
        // does not rewrite aliasText_.
        aliasEditor_->field().setText(QString::fromStdString(aliasText_));
        aliasEditor_->textChanged = [this](const std::string& text) { aliasText_ = text; };
        section.rows->addWidget(aliasEditor_);
        auto* hideCommand = new QPushButton(qtext(L("Hide Command")), content_);
        auto* hideCategory = new QPushButton(qtext(L("Hide Category")), content_);
        // The key is copied so the hide lambdas do not depend on command, a local that ends with
        // this refresh.
        const CommandKey key = command->key;
        QObject::connect(hideCommand, &QPushButton::clicked, content_, [this, key] {
            browser_.hide(key);
            acted();
        });
        QObject::connect(hideCategory, &QPushButton::clicked, content_, [this, key] {
            browser_.hideCategory(key.category);
            acted();
        });
        section.rows->addWidget(buttonRow({hideCommand, hideCategory}, content_));
        // Focus returns only when the field had it before the rebuild, so typing carries on across
        // the redraw.
        if (typing) aliasEditor_->field().setFocus();
    } else {
        // With no command shown, the half-typed alias is forgotten, and the next command starts
        // with an empty field.
        aliasText_.clear();
    }

    const DetailsSection hidden(*sections_, content_, L("Hidden"));
    QCheckBox* toggle = wrappingToggle(L("Hide entries that no longer exist"), *hidden.rows, content_);
    toggle->setChecked(browser_.hidesMissing());
    // Unlike the buttons and chips, the toggle only tells the browser and does not call acted().
    QObject::connect(toggle, &QCheckBox::toggled, content_, [this](bool on) { browser_.setHidesMissing(on); });
    const auto entries = browser_.hiddenEntries();
    // An empty list shows a sentence instead of rows.
    if (entries.empty()) hidden.rows->addWidget(sentenceLabel(L("Nothing is hidden."), content_));
    for (const auto& entry : entries) {
        auto* row = new QHBoxLayout;
        row->addWidget(new ItemRowLabel(entry.symbol, entry.title, entry.subtitle, entry.isMissing, content_), 1);
        auto* show = new QPushButton(qtext(L("Show")), content_);
        // The id is copied out of entry, which lives only for this loop pass.
        const std::string id = entry.id;
        QObject::connect(show, &QPushButton::clicked, content_, [this, id] {
            browser_.unhide(id);
            acted();
        });
        row->addWidget(show);
        hidden.rows->addLayout(row);
    }

    // "Aliases" heads the selected command's own editor above.
    const DetailsSection aliases(*sections_, content_, L("All Aliases"));
    const auto owners = browser_.aliasOwners();
    // The empty message depends on whether a command is shown, because an alias can only be added
    // to a selected command.
    if (owners.empty())
        aliases.rows->addWidget(sentenceLabel(
            command ? L("No aliases yet. Add one above.") : L("No aliases yet. Select a command to add one."),
            content_));
    // Each owner gets its item row and then its chips; removing a chip here calls acted() just as
    // the editor's chips do.
    for (const auto& owner : owners) {
        const auto& reference = owner.reference;
        aliases.rows->addWidget(
            new ItemRowLabel(reference.symbol, reference.title, reference.subtitle, reference.isMissing, content_));
        const ItemRef ref = owner.ref;
        aliases.rows->addWidget(new AliasChips(
            owner.aliases,
            [this, ref](const std::string& alias) {
                browser_.removeAlias(alias, ref);
                acted();
            },
            content_));
    }
    // The stretch keeps the sections at the top when they are shorter than the pane.
    sections_->addStretch(1);
    // The scroll area takes ownership of the new content, which it will hand back through
    // takeWidget on the next refresh.
    scroll->setWidget(content_);
}

}  // namespace vexmoor
