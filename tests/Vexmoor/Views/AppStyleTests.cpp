// The app's look where it is read: scroll bar handles that stand out from
// their groove.
#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include "Vexmoor/Settings/SettingsReviewImages.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

#include <string>

namespace vexmoor {
namespace {

std::string styleName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

// The handle, where the pointer grabs, plainly darker than the groove on a
// light window and plainly lighter on a dark one, across or along, with
// the desktop's palette and with one the app chose.
TEST(AppStyleTest, TheScrollBarHandleStandsOutFromItsGroove) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark})
        for (const bool chosen : {false, true})
            for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
                SCOPED_TRACE(styleName(appearance) + (chosen ? ", chosen" : ", the desktop's") +
                             (orientation == Qt::Vertical ? ", vertical" : ", horizontal"));
                QWidget window;
                if (chosen)
                    AppStyle::choose(window, appearance);
                else
                    window.setPalette(settingskit::reviewPalette(appearance));
                auto* bar = new QScrollBar(orientation, &window);
                bar->setRange(0, 100);
                bar->setPageStep(50);
                bar->setValue(0);
                const QSize size = orientation == Qt::Vertical ? QSize(16, 240) : QSize(240, 16);
                bar->setGeometry(QRect(QPoint(0, 0), size));
                window.resize(size);
                const QImage image = window.grab().toImage();

                QStyleOptionSlider option;
                option.initFrom(bar);
                option.subControls = QStyle::SC_All;
                option.orientation = orientation;
                if (orientation == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
                option.minimum = bar->minimum();
                option.maximum = bar->maximum();
                option.sliderPosition = bar->sliderPosition();
                option.sliderValue = bar->value();
                option.singleStep = bar->singleStep();
                option.pageStep = bar->pageStep();
                const auto centre = [&](QStyle::SubControl part) {
                    const QRect rect = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
                    EXPECT_FALSE(rect.isEmpty());
                    return image.pixelColor(rect.center() * image.devicePixelRatio());
                };
                const int handle = centre(QStyle::SC_ScrollBarSlider).lightness();
                const int groove = centre(QStyle::SC_ScrollBarAddPage).lightness();
                if (appearance == Appearance::light)
                    EXPECT_GE(groove - handle, 60) << "handle " << handle << ", groove " << groove;
                else
                    EXPECT_GE(handle - groove, 60) << "handle " << handle << ", groove " << groove;
            }
}

}  // namespace
}  // namespace vexmoor
