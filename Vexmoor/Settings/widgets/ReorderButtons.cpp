/*
 * Builds the pair of arrow buttons for one row, laid out flush and tightly spaced, with each arrow
 * enabled only where the row can move that way and each click passing a fixed step to the caller's
 * move handler.
 */
#include "Vexmoor/Settings/widgets/ReorderButtons.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/widgets/CommandsViewParts.hpp"

#include <QHBoxLayout>
#include <QToolButton>

namespace vexmoor {

ReorderButtons::ReorderButtons(bool canMoveUp, bool canMoveDown, std::function<void(std::int64_t)> onMove,
                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    up_ = CommandsViewParts::symbolButton("chevron.up", L("Move up"), this);
    down_ = CommandsViewParts::symbolButton("chevron.down", L("Move down"), this);
    up_->setEnabled(canMoveUp);
    down_->setEnabled(canMoveDown);
    layout->addWidget(up_, 0, Qt::AlignVCenter);
    layout->addWidget(down_, 0, Qt::AlignVCenter);
    // Each lambda holds its own copy of onMove, so the handler stays usable after the
    // constructor's argument is gone.
    connect(up_, &QToolButton::clicked, this, [onMove] { onMove(-1); });
    connect(down_, &QToolButton::clicked, this, [onMove] { onMove(1); });
}

}  // namespace vexmoor
