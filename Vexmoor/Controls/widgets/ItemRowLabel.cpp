#include "Vexmoor/Controls/widgets/ItemRowLabel.hpp"

#include "Vexmoor/Controls/widgets/ControlStyle.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexmoor {

ItemRowLabel::ItemRowLabel(const std::string& symbol, const std::string& title,
                           const std::optional<std::string>& subtitle, bool isMissing, QWidget* parent)
    : QWidget(parent), hasSubtitle_(subtitle && !subtitle->empty()) {
    const Appearance appearance = AppStyle::appearance(*this);
    const QColor red = AppStyle::color(AppColor::red, appearance);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setFixedWidth(18);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(ControlStyle::symbol(symbol, 13, isMissing ? red : AppStyle::color(AppColor::secondaryLabel, appearance)));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* titleLabel = ControlStyle::plainLabel(title, ControlStyle::bodySize, FontWeight::regular, this);
    ControlStyle::setTextColor(*titleLabel, isMissing ? red : AppStyle::color(AppColor::label, appearance));
    column->addWidget(titleLabel);
    if (hasSubtitle_) {
        auto* subtitleLabel =
            ControlStyle::plainLabel(*subtitle, ControlStyle::captionSize, FontWeight::regular, this);
        ControlStyle::setTextColor(*subtitleLabel, AppStyle::color(AppColor::secondaryLabel, appearance));
        column->addWidget(subtitleLabel);
    }
    row->addLayout(column, 1);
}

}  // namespace vexmoor
