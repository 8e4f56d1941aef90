#pragma once

#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>

#include <filesystem>
#include <string>

// The review images of the settings window: one palette per appearance, as
// the desktop would give it, and each image saved where the build keeps them.
namespace vexmoor::settingskit {

inline QPalette reviewPalette(Appearance appearance) {
    QPalette palette;
    const bool dark = appearance == Appearance::dark;
    const QColor window = dark ? QColor(40, 40, 42) : QColor(246, 246, 246);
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
    return palette;
}

inline void saveReviewImage(QWidget& widget, const std::string& name) {
    const std::filesystem::path folder = VEXMOOR_SCREENSHOTS_DIR;
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    const QImage image = widget.grab().toImage();
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

}  // namespace vexmoor::settingskit
