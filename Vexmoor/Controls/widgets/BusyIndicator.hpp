#pragma once

#include <QWidget>

class QTimer;

namespace vexmoor {

// The small indeterminate progress indicator: an arc that turns round a
// faint ring while it is shown, so it never reads as a finished bar. It
// turns only while visible.
class BusyIndicator final : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent = nullptr, int side = 16);

    // The arc's angle in degrees, 0 to 359; it advances every frame.
    int phase() const { return phase_; }
    bool isTurning() const;

    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int phase_ = 0;
    QTimer* timer_;
};

}  // namespace vexmoor
