/*
 * Shows a line edit above a list of matching items, each drawn as an ItemRowLabel in a clickable
 * row on a faint rounded ground. Every change to the text or the filter queues one rebuild, which
 * asks ItemSearch for the matching positions in the current index and recreates the rows,
 * remembering each row's item in listed_. A row click goes by its number through listed_ and
 * Return takes the first current match. Both end in choose, which hands the item to onPick and
 * clears the field.
 */
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"
#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <cmath>

namespace vexmoor {
namespace {

class ItemSearchRowsGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ItemSearchFieldView::rowsGround(AppStyle::appearance(*this)));
        // The colour is looked up at each paint, so it follows the current appearance.
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// One row: clickable over its whole rectangle.
class ItemSearchRow final : public QWidget {
public:
    ItemSearchRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Only a left-button release that is still inside the row counts, so dragging off the row
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
    }

private:
    std::function<void()> onClick_;
};

}  // namespace

ItemSearchFieldView::ItemSearchFieldView(IndexSource index, SearchScope scope, const std::string& placeholder,
                                         std::int64_t limit, QWidget* parent)
    : QWidget(parent), index_(std::move(index)), scope_(std::move(scope)), limit_(limit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QString::fromStdString(placeholder));
    field_->setClearButtonEnabled(false);
    column->addWidget(field_);
    noMatches_ = ControlStyle::plainLabel(L("No matches"), ControlStyle::captionSize, FontWeight::regular, this);
    ControlStyle::setTextColor(*noMatches_, AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*this)));
    // Stays hidden until a rebuild finds a non-blank query with no results.
    noMatches_->hide();
    column->addWidget(noMatches_);
    rows_ = new ItemSearchRowsGround(this);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    rows_->hide();
    column->addWidget(rows_);
    column->addStretch(1);

    QObject::connect(field_, &QLineEdit::textChanged, this, [this] { scheduleRebuild(); });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] {
        const auto rows = currentRows();
        if (rows.empty()) return;
        // Return searches afresh rather than reading listed_, so it picks the first match for the
        // text as it is now, even while a rebuild is pending.
        choose(index_().items()[static_cast<std::size_t>(rows.front())].ref);
    });
}

QColor ItemSearchFieldView::rowsGround(Appearance appearance) {
    QColor fill = AppStyle::color(AppColor::label, appearance);
    // The label colour at 5% opacity gives a faint tint that follows the appearance.
    fill.setAlphaF(0.05f);
    return fill;
}

int ItemSearchFieldView::widthShowingWhole(const std::string& placeholder, const QWidget& context) {
    QStyleOptionFrame option;
    option.initFrom(&context);
    // Any wide rectangle works, since only its difference from the contents rectangle is used.
    option.rect = QRect(0, 0, 1000, 30);
    option.lineWidth = context.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, nullptr);
    const QRect contents = context.style()->subElementRect(QStyle::SE_LineEditContents, &option, nullptr);
    // A line edit keeps two pixels free at either side of its text, and
    // cuts a placeholder that is wider than what is left.
    const int edges = option.rect.width() - contents.width() + 2 * 2;
    const qreal text = QFontMetricsF(context.font()).horizontalAdvance(QString::fromStdString(placeholder));
    // For example, a contents rectangle 992 wide gives edges = 1000 − 992 + 4 = 12, and a
    // placeholder 80.3 pixels wide then needs 12 + 81 = 93.
    return edges + static_cast<int>(std::ceil(text));
}

void ItemSearchFieldView::setInclude(ItemSearch::Filter include) {
    include_ = std::move(include);
    scheduleRebuild();
}

void ItemSearchFieldView::setOnPick(std::function<void(const ItemRef&)> onPick) { onPick_ = std::move(onPick); }

bool ItemSearchFieldView::showsNoMatches() const { return !noMatches_->isHidden(); }

void ItemSearchFieldView::clickRow(std::size_t row) {
    // A number past the listed rows is ignored.
    if (row < listed_.size()) choose(listed_[row]);
}

std::vector<std::int32_t> ItemSearchFieldView::currentRows() const {
    return ItemSearch::rows(index_(), scope_, field_->text().toStdString(), limit_, include_);
}

void ItemSearchFieldView::scheduleRebuild() {
    // All changes in one turn of the event loop share a single rebuild. It is queued so that a
    // row's click, whose field clear changes the text, never deletes that row while its handler
    // runs.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void ItemSearchFieldView::rebuild() {
    rebuildPending_ = false;
    // Calling takeAt(0) until the layout is empty removes each row and deletes both the widget and
    // its layout item.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    listed_.clear();
    const std::string query = field_->text().toStdString();
    const bool blank = ItemSearch::trimmedQuery(query).empty();
    const SearchIndex& index = index_();
    for (const auto position : currentRows()) {
        const SearchItem& item = index.items()[static_cast<std::size_t>(position)];
        // Each row captures its index into listed_ rather than the item, and its clicks go through
        // clickRow.
        const std::size_t number = listed_.size();
        listed_.push_back(item.ref);
        auto* row = new ItemSearchRow([this, number] { clickRow(number); }, rows_);
        auto* padding = new QVBoxLayout(row);
        padding->setContentsMargins(6, 3, 6, 3);
        padding->addWidget(new ItemRowLabel(ItemSearch::symbol(item.kind), item.title, ItemSearch::subtitle(item),
                                            false, row));
        rowsLayout_->addWidget(row);
    }
    // A blank query with no results shows neither line. The ground is hidden whenever there are no
    // rows, so no empty rounded box is drawn.
    noMatches_->setVisible(!blank && listed_.empty());
    rows_->setVisible(!listed_.empty());
}

void ItemSearchFieldView::choose(const ItemRef& ref) {
    // A copy: the host may replace the handler, or the field, while picking.
    const auto onPick = onPick_;
    const ItemRef picked = ref;
    if (onPick) onPick(picked);
    // Clearing emits textChanged, which schedules the next rebuild.
    field_->clear();
}

}  // namespace vexmoor
