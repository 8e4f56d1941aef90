/*
 * Keeps a QListView showing the results exactly as the view state says. apply hands the rows to
 * the model, selects the state's row through showSelection, and posts one queued scrollPending, so
 * the scroll waits until the list has its final size; pendingScroll_ and scrollPosted_ carry that
 * handoff between the two. Clicks go through clickedAt, which reports the row id and then puts
 * back the state's selection, because selectionCommand lets no click change it. paintEvent draws
 * its own thin indicator because the scroll bar is switched off.
 */
#include "Vexmoor/Palette/widgets/PaletteListView.hpp"

#include "Vexmoor/Palette/PaletteListModel.hpp"
#include "Vexmoor/Palette/widgets/PaletteRowDelegate.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace vexmoor {

namespace {
// The list's top and bottom insets, in points.
constexpr int verticalInset = 4;
}  // namespace

// The model and delegate are parented to the view, so Qt deletes them with it.
PaletteListView::PaletteListView(QWidget* parent)
    : QListView(parent), model_(new PaletteListModel(this)), delegate_(new PaletteRowDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows keep their full width; the wheel still scrolls, and the
    // indicator drawn over the rows shows where.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows may differ in height, so each one is measured rather than sized from the first.
    setUniformItemSizes(false);
    setSpacing(0);
    // The insets leave the viewport shorter than the widget; paintEvent measures its track from
    // the viewport.
    setViewportMargins(0, verticalInset, 0, verticalInset);
    // Transparent over the palette's background.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAccessibleName(QString::fromStdString(L("Results")));

    QObject::connect(this, &QAbstractItemView::clicked, this,
                     [this](const QModelIndex& index) { clickedAt(index, onClick); });
    QObject::connect(this, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) { clickedAt(index, onDoubleClick); });
}

PaletteListView::~PaletteListView() = default;

void PaletteListView::apply(std::vector<PaletteListItem> items, const std::optional<std::string>& selectedRowID,
                            bool showsShortcuts) {
    model_->apply(std::move(items), showsShortcuts);
    selectedRowID_ = selectedRowID;
    // Only a selected row gets a scroll. With none selected, pendingScroll_ becomes none, so a
    // call already posted does nothing.
    pendingScroll_ = showSelection(selectedRowID_);
    // Several applies before the event loop turns post a single call, which then uses the latest
    // pendingScroll_.
    if (pendingScroll_ && !scrollPosted_) {
        scrollPosted_ = true;
        QMetaObject::invokeMethod(this, [this] { scrollPending(); }, Qt::QueuedConnection);
    }
}

std::optional<std::string> PaletteListView::rowID(int index) const {
    // Negative or past-the-end indices, such as the -1 row of an invalid index, give none.
    if (index < 0 || index >= model_->rowCount()) return std::nullopt;
    const PaletteListItem& item = model_->item(index);
    if (!item.isRow()) return std::nullopt;
    return item.row().row.id;
}

QItemSelectionModel::SelectionFlags PaletteListView::selectionCommand(const QModelIndex&, const QEvent*) const {
    // No index or event ever changes the selection here; only showSelection's explicit select
    // does.
    return QItemSelectionModel::NoUpdate;
}

std::optional<std::size_t> PaletteListView::showSelection(const std::optional<std::string>& rowID) {
    // Maps the id to its position in the model's items; none when the id is absent or not given.
    const auto index = selectedIndex(model_->items(), rowID);
    QItemSelectionModel* selection = selectionModel();
    if (!index) {
        if (selection->hasSelection()) selection->clearSelection();
        return std::nullopt;
    }
    const QModelIndex wanted = model_->index(static_cast<int>(*index));
    const QModelIndexList selected = selection->selectedIndexes();
    // The select call is skipped when exactly the wanted index is already the one selection.
    if (selected.size() != 1 || selected.front() != wanted) {
        selection->select(wanted, QItemSelectionModel::ClearAndSelect);
    }
    return index;
}

void PaletteListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    const QScrollBar& bar = *verticalScrollBar();
    // A maximum of 0 means every row fits, so no indicator is drawn.
    if (bar.maximum() <= 0) return;
    // The track leaves 2 px at each end. Example: viewport 204, page 100, maximum 300 gives track
    // 200, thumb 200·100/400 = 50, and at value 150 y = 2 + 150·150/300 = 77.
    const double track = viewport()->height() - 4;
    const double page = bar.pageStep();
    const double thumb = std::max(20.0, track * page / (bar.maximum() + page));
    const double y = 2 + (track - thumb) * bar.value() / bar.maximum();
    // The label colour at 30% opacity, following the widget's current appearance.
    QColor ink = AppStyle::color(AppColor::label, AppStyle::appearance(*this));
    ink.setAlphaF(0.3f);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // 4 px wide with a 3 px gap to the right edge; radius 2 rounds both ends fully.
    path.addRoundedRect(QRectF(viewport()->width() - 7, y, 4, thumb), 2, 2);
    painter.fillPath(path, ink);
}

void PaletteListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // The indicator moves against the rows: draw the whole list afresh.
    viewport()->update();
}

void PaletteListView::scrollPending() {
    scrollPosted_ = false;
    // Taking the index clears it, so a second call with no apply in between does nothing.
    const auto index = std::exchange(pendingScroll_, std::nullopt);
    if (!index) return;
    // scrollFor decides from the items whether the index needs no scroll, a scroll to the top, or
    // a scroll to the row.
    const PaletteListScroll scroll = scrollFor(model_->items(), *index);
    switch (scroll.kind) {
        case PaletteListScroll::Kind::none: return;
        case PaletteListScroll::Kind::top: verticalScrollBar()->setValue(verticalScrollBar()->minimum()); return;
        case PaletteListScroll::Kind::row:
            // Scrolling to the header first and then to the row keeps the row visible, with its
            // header too when the second scroll does not have to move past it.
            if (scroll.headerFirst) scrollTo(model_->index(static_cast<int>(*scroll.headerFirst)));
            scrollTo(model_->index(static_cast<int>(scroll.row)));
            return;
    }
}

void PaletteListView::clickedAt(const QModelIndex& index, const std::function<void(const std::string&)>& callback) {
    // The callback runs only for an actual row and only when one is set.
    if (const auto id = rowID(index.row()); id && callback) callback(*id);
    // Whatever the click did to the current item, the state's selection is put back.
    showSelection(selectedRowID_);
}

}  // namespace vexmoor
