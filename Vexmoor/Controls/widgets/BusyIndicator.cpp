/*
 * Paints an arc turning round a faint ring. A timer, started when the widget is shown and stopped
 * when it is hidden, advances the phase 12 degrees every 40 ms and asks for a repaint.
 */
#include "Vexmoor/Controls/widgets/BusyIndicator.hpp"

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace vexmoor {
namespace {

constexpr int frameMilliseconds = 40;
constexpr int degreesPerFrame = 12;  // one turn in 1.2 seconds

}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent, int side) : QWidget(parent), side_(side), timer_(new QTimer(this)) {
    setFixedSize(side_, side_);
    // Clicks pass through to whatever lies beneath the indicator.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(frameMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, this, [this] {
        // Wraps at 360, so 348 + 12 gives 0 and the phase stays within 0 to 359.
        phase_ = (phase_ + degreesPerFrame) % 360;
        update();
    });
}

bool BusyIndicator::isTurning() const { return timer_->isActive(); }

void BusyIndicator::paintEvent(QPaintEvent*) {
    const Appearance appearance = AppStyle::appearance(*this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the side but never under 2: side 16 gives 2, side 32 gives 4.
    const double stroke = std::max(2.0, side_ / 8.0);
    // The ring is inset by half the stroke so the pen stays inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(AppStyle::color(AppColor::quaternaryLabel, appearance), stroke));
    painter.drawEllipse(ring);
    // A 100-degree arc starting at 90 − phase degrees: phase 0 starts at twelve o'clock, phase 90
    // at three.
    painter.setPen(QPen(AppStyle::color(AppColor::secondaryLabel, appearance), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise in sixteenths of a degree; the arc
    // runs clockwise.
    painter.drawArc(ring, (90 - phase_) * 16, -100 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

}  // namespace vexmoor
