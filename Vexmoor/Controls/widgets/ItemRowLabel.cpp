/*
 * Builds a list row from a symbol, an elided title and an optional caption, and recolours it for
 * missing items and for selection in paintColors. The static helpers walk a QListWidget's item
 * widgets and set the selection state on every ItemRowLabel in them. They also swap the palette of
 * other plain labels between their own colours and the selection's text colour, and tell symbol
 * buttons about the selection. followSelection repeats this on each selection change.
 */
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"

#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/ElidedLabel.hpp"
#include "Vexmoor/Controls/widgets/SymbolButton.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace vexmoor {
namespace {

// The palette a plain label had before its row was selected.
constexpr const char* unselectedPaletteProperty = "vexmoorUnselectedPalette";

// A plain label of a row that is no item row label: its colour goes to the
// selection's text colour and back.
void showLabelSelected(QLabel& label, bool selected, const QColor& highlighted) {
    // The palette is saved only on the first selected call and dropped on restore, so repeated
    // selection never saves the highlight colour as the original.
    const QVariant saved = label.property(unselectedPaletteProperty);
    if (selected) {
        if (!saved.isValid()) label.setProperty(unselectedPaletteProperty, QVariant::fromValue(label.palette()));
        ControlStyle::setTextColor(label, highlighted);
    } else if (saved.isValid()) {
        label.setPalette(saved.value<QPalette>());
        label.setProperty(unselectedPaletteProperty, QVariant());
    }
}

}  // namespace

ItemRowLabel::ItemRowLabel(const std::string& symbol, const std::string& title,
                           const std::optional<std::string>& subtitle, bool isMissing, QWidget* parent)
    : QWidget(parent), symbol_(symbol), isMissing_(isMissing), hasSubtitle_(subtitle && !subtitle->empty()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    icon_ = new QLabel(this);
    // A fixed icon column keeps titles lined up from row to row, whatever the symbol's width.
    icon_->setFixedWidth(18);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    title_ = new ElidedLabel(QString::fromStdString(title), this);
    title_->setFont(AppStyle::font(ControlStyle::bodySize, FontWeight::regular));
    column->addWidget(title_);
    if (hasSubtitle_) {
        subtitle_ = new ElidedLabel(QString::fromStdString(*subtitle), this);
        subtitle_->setFont(AppStyle::font(ControlStyle::captionSize, FontWeight::regular));
        column->addWidget(subtitle_);
    }
    row->addLayout(column, 1);
    paintColors();
}

void ItemRowLabel::wrapSubtitle() {
    // The cast fails without a subtitle or once it is wrapped, which makes a second call do
    // nothing.
    auto* elided = dynamic_cast<ElidedLabel*>(subtitle_);
    if (!elided) return;
    auto* wrapped = new QLabel(elided->fullText(), this);
    wrapped->setTextFormat(Qt::PlainText);
    wrapped->setWordWrap(true);
    wrapped->setFont(elided->font());
    // replaceWidget searches nested layouts because the subtitle sits in the inner column. It
    // returns the old layout item, which is deleted along with the elided widget.
    delete layout()->replaceWidget(elided, wrapped, Qt::FindChildrenRecursively);
    delete elided;
    subtitle_ = wrapped;
    // The new label starts with default colours, so they are painted again.
    paintColors();
}

void ItemRowLabel::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    paintColors();
}

void ItemRowLabel::paintColors() {
    const Appearance appearance = AppStyle::appearance(*this);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    const QColor red = AppStyle::color(AppColor::red, appearance);
    // Selection wins over missing, which wins over the normal label colour. The icon follows the
    // same order, with the secondary colour last.
    const QColor title = selected_ ? highlighted : isMissing_ ? red : AppStyle::color(AppColor::label, appearance);
    QColor secondary = AppStyle::color(AppColor::secondaryLabel, appearance);
    if (selected_) {
        secondary = highlighted;
        // Secondary text on a selected row uses the highlight colour at 80% opacity, a little
        // fainter than the title.
        secondary.setAlphaF(0.8F);
    }
    icon_->setPixmap(ControlStyle::symbol(symbol_, 13, selected_ ? highlighted : isMissing_ ? red : secondary));
    ControlStyle::setTextColor(*title_, title);
    if (subtitle_) ControlStyle::setTextColor(*subtitle_, secondary);
}

void ItemRowLabel::showSelection(QListWidget& list) {
    const QColor highlighted = list.palette().color(QPalette::HighlightedText);
    for (int i = 0; i < list.count(); ++i) {
        QListWidgetItem* item = list.item(i);
        QWidget* row = list.itemWidget(item);
        if (!row) continue;
        const bool selected = item->isSelected();
        std::vector<ItemRowLabel*> labels;
        if (auto* self = dynamic_cast<ItemRowLabel*>(row)) labels.push_back(self);
        // No meta-object of its own: findChildren<ItemRowLabel*> would give every widget.
        for (QWidget* child : row->findChildren<QWidget*>())
            if (auto* label = dynamic_cast<ItemRowLabel*>(child)) labels.push_back(label);
        for (ItemRowLabel* label : labels) label->setSelected(selected);
        // Labels inside an ItemRowLabel are coloured by its own paintColors, so only the other
        // labels are switched here.
        for (QLabel* plain : row->findChildren<QLabel*>()) {
            const bool inItemLabel = std::any_of(labels.begin(), labels.end(),
                                                 [plain](ItemRowLabel* label) { return label->isAncestorOf(plain); });
            if (!inItemLabel) showLabelSelected(*plain, selected, highlighted);
        }
        // The row's symbol buttons would fade into the selection's colour.
        for (QWidget* child : row->findChildren<QWidget*>())
            if (auto* button = dynamic_cast<SymbolButton*>(child)) button->setOnSelection(selected);
    }
}

void ItemRowLabel::followSelection(QListWidget& list) {
    // The list is the connection's context, so the connection ends with the list and the captured
    // reference never outlives it. The direct call applies the current selection at once.
    QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [&list] { showSelection(list); });
    showSelection(list);
}

}  // namespace vexmoor
