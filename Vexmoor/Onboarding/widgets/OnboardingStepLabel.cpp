/*
 * Draws one step's row in the setup list and reports clicks on it. The constructor lays out a
 * status symbol and a title column, with a caption line only for optional steps, then applies a
 * first state. setState() later swaps the symbol, caption text and title weight, but only when one
 * of its three flags changed. paintEvent tints a rounded ground behind the current row alone, and
 * a left-button release inside the row calls the click callback.
 */
#include "Vexmoor/Onboarding/widgets/OnboardingStepLabel.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/widgets/ControlStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vexmoor {

OnboardingStepLabel::OnboardingStepLabel(OnboardingStep step, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(8);
    status_ = new QLabel(this);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    title_ = ControlStyle::plainLabel(OnboardingSteps::title(step), ControlStyle::bodySize, FontWeight::regular, this);
    column->addWidget(title_);
    if (OnboardingSteps::isOptional(step)) {
        caption_ = ControlStyle::plainLabel(L("Optional"), ControlStyle::captionSize, FontWeight::regular, this);
        ControlStyle::setTextColor(*caption_,
                                    AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*this)));
        column->addWidget(caption_);
    }
    row->addLayout(column);
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    // hasState_ is still false here, so this first call applies even though it matches the field
    // defaults.
    setState(false, false, true);
}

QString OnboardingStepLabel::caption() const { return caption_ ? caption_->text() : QString(); }

void OnboardingStepLabel::setState(bool isComplete, bool isCurrent, bool isAvailable) {
    // Skips the symbol and font work when nothing changed, since the view calls this for every row
    // on each refresh.
    if (hasState_ && isComplete == isComplete_ && isCurrent == isCurrent_ && isAvailable == isAvailable_) return;
    hasState_ = true;
    isComplete_ = isComplete;
    isCurrent_ = isCurrent;
    isAvailable_ = isAvailable;
    const Appearance appearance = AppStyle::appearance(*this);
    const QColor secondary = AppStyle::color(AppColor::secondaryLabel, appearance);
    // Not available takes precedence, so a completed step that is not available still shows the
    // minus symbol.
    if (!isAvailable)
        status_->setPixmap(ControlStyle::symbol("minus.circle", 14, secondary));
    else if (isComplete)
        status_->setPixmap(ControlStyle::symbol("checkmark.circle.fill", 14, AppStyle::color(AppColor::green, appearance)));
    else
        status_->setPixmap(ControlStyle::symbol("circle", 14, secondary));
    // Only optional steps have a caption, so only they can show "Not available".
    if (caption_) caption_->setText(QString::fromStdString(isAvailable ? L("Optional") : L("Not available")));
    title_->setFont(AppStyle::font(ControlStyle::bodySize, isCurrent ? FontWeight::semibold : FontWeight::regular));
    update();
}

QColor OnboardingStepLabel::currentFill(Appearance appearance) {
    QColor fill = AppStyle::color(AppColor::accent, appearance);
    // A 15% accent tint, drawn over the list's own ground.
    fill.setAlphaF(0.15f);
    return fill;
}

void OnboardingStepLabel::paintEvent(QPaintEvent*) {
    if (!isCurrent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentFill(AppStyle::appearance(*this)));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void OnboardingStepLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the row, so a press dragged off the row and released outside
    // does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
        // A copy: the click may rebuild the list that holds this row.
        const auto onClick = onClick_;
        onClick();
    }
}

}  // namespace vexmoor
