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
        auto* optional = ControlStyle::plainLabel(L("Optional"), ControlStyle::captionSize, FontWeight::regular, this);
        ControlStyle::setTextColor(*optional,
                                    AppStyle::color(AppColor::secondaryLabel, AppStyle::appearance(*this)));
        column->addWidget(optional);
    }
    row->addLayout(column);
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    setState(false, false);
}

void OnboardingStepLabel::setState(bool isComplete, bool isCurrent) {
    if (hasState_ && isComplete == isComplete_ && isCurrent == isCurrent_) return;
    hasState_ = true;
    isComplete_ = isComplete;
    isCurrent_ = isCurrent;
    const Appearance appearance = AppStyle::appearance(*this);
    status_->setPixmap(isComplete ? ControlStyle::symbol("checkmark.circle.fill", 14,
                                                          AppStyle::color(AppColor::green, appearance))
                                  : ControlStyle::symbol("circle", 14,
                                                          AppStyle::color(AppColor::secondaryLabel, appearance)));
    title_->setFont(AppStyle::font(ControlStyle::bodySize, isCurrent ? FontWeight::semibold : FontWeight::regular));
    update();
}

void OnboardingStepLabel::paintEvent(QPaintEvent*) {
    if (!isCurrent_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppStyle::color(AppColor::accent, AppStyle::appearance(*this));
    fill.setAlphaF(0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void OnboardingStepLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) {
        // A copy: the click may rebuild the list that holds this row.
        const auto onClick = onClick_;
        onClick();
    }
}

}  // namespace vexmoor
