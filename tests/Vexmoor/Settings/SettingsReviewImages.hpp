#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "support/ReviewImages.hpp"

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
    palette.setColor(QPalette::Highlight, AppStyle::color(AppColor::accent, appearance));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // A desktop's palette dims what is disabled.
    const QColor disabled = AppStyle::color(AppColor::tertiaryLabel, appearance);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

}  // namespace vexmoor::settingskit
