/*
 * Lays items out left to right at their preferred sizes and starts a new line when the next one
 * would pass the available width. Both setGeometry and heightForWidth go through arrange, which
 * places items only when asked to, so the height reported for a width matches the layout applied
 * at that width. The layout owns its items in the order they were added, and empty items take no
 * space.
 */
#include "Vexmoor/Controls/widgets/FlowRow.hpp"

#include <QWidget>

#include <algorithm>

namespace vexmoor {

FlowRow::FlowRow(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    // The layout owns every item given through addItem. takeAt hands one back by removing its
    // pointer from items_ first.
    for (QLayoutItem* item : items_) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
    // As narrow as the widest item: the rest goes on further lines.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const {
    // All on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    std::vector<std::vector<QLayoutItem*>> lines(1);
    int x = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int width = item->sizeHint().width();
        // A line breaks only if it already holds an item, so an item wider than the area still
        // gets a line of its own. With gap 6 and width 100, items 40, 40 and 30 give x = 40, then
        // 86; then 86 + 6 + 30 = 122 > 100, so the 30 starts line two.
        if (!lines.back().empty() && x + gap_ + width > area.width()) {
            lines.emplace_back();
            x = 0;
        }
        x += (lines.back().empty() ? 0 : gap_) + width;
        lines.back().push_back(item);
    }
    int y = area.y();
    if (lines.front().empty()) return contentsMargins().top() + contentsMargins().bottom();
    for (const auto& line : lines) {
        int height = 0;
        for (const QLayoutItem* item : line) height = std::max(height, item->sizeHint().height());
        int left = area.x();
        for (QLayoutItem* item : line) {
            const QSize size = item->sizeHint();
            if (apply) item->setGeometry(QRect(QPoint(left, y + (height - size.height()) / 2), size));
            left += size.width() + gap_;
        }
        y += height + gap_;
    }
    const QMargins m = contentsMargins();
    return y - gap_ - area.y() + m.top() + m.bottom();
}

}  // namespace vexmoor
