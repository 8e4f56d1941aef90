#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "support/ReviewImages.hpp"

#include <QApplication>
#include <QPalette>

// The review images of the settings window: one palette per appearance, as
// the desktop would give it.
namespace vexmoor::settingskit {

inline QPalette reviewPalette(Appearance appearance) {
    QPalette palette;
    const bool dark = appearance == Appearance::dark;
    const QColor window = test::reviewWindowColor(appearance);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    const QColor text = AppStyle::color(AppColor::label, appearance);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, AppStyle::color(AppColor::secondaryLabel, appearance));
    // The bevel shades, as a desktop derives them from its window colour
    // (styles draw etched disabled text and frames with them).
    palette.setColor(QPalette::Light, dark ? window.lighter(160) : QColor(255, 255, 255));
    palette.setColor(QPalette::Midlight, dark ? window.lighter(130) : window.lighter(110));
    palette.setColor(QPalette::Mid, window.darker(130));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
    palette.setColor(QPalette::Highlight, AppStyle::color(AppColor::accent, appearance));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // A desktop's palette dims what is disabled.
    const QColor disabled = AppStyle::color(AppColor::disabledControl, appearance);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// The desktop's palette of `appearance` while it lives. The application's
// palette comes back when it goes, also when an assertion ends a test early,
// so the tests after a failure keep their own palette.
class ReviewAppearance {
public:
    explicit ReviewAppearance(Appearance appearance) : original_(QApplication::palette()) {
        QApplication::setPalette(reviewPalette(appearance));
    }
    ~ReviewAppearance() { QApplication::setPalette(original_); }
    ReviewAppearance(const ReviewAppearance&) = delete;
    ReviewAppearance& operator=(const ReviewAppearance&) = delete;

private:
    QPalette original_;
};

}  // namespace vexmoor::settingskit
