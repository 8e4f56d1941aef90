#pragma once

#include "Vexmoor/Palette/widgets/QtTextMeasuring.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <QColor>
#include <QStyledItemDelegate>

namespace vexmoor {

// Paints one line of the results list from its item: a section header, or
// a result row with its icon, emphasised title, second line, detail,
// shortcut and marks, dimmed by its style, and the rounded selection. The
// frames come from the palette layout; colours stay the same when selected.
class PaletteRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // 40 points for a row, 24 for a header.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The selected row's fill, drawn over the palette's panel.
    static QColor selectionColor(Appearance appearance);

private:
    QtTextMeasuring measuring_;
};

}  // namespace vexmoor
