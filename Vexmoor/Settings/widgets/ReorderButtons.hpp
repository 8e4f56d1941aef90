#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QToolButton;

namespace vexmoor {

// Up and down arrows that move a row by one place: `onMove` gets -1 or +1.
class ReorderButtons final : public QWidget {
public:
    ReorderButtons(bool canMoveUp, bool canMoveDown, std::function<void(std::int64_t)> onMove,
                   QWidget* parent = nullptr);
    QToolButton& upButton() const { return *up_; }
    QToolButton& downButton() const { return *down_; }

private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace vexmoor
