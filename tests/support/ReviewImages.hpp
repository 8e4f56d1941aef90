#pragma once

#include "Vexmoor/Support/AppColors.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <string>

// The review images the widget tests draw. Their programs name the build's
// screenshots/ folder in VEXMOOR_SCREENSHOTS_DIR.
namespace vexmoor::test {

// The window colour of each appearance, as the desktop gives it.
inline QColor reviewWindowColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(40, 40, 42) : QColor(246, 246, 246);
}

// Saves `image` as `name` in the screenshots folder; a file of a few bytes
// means nothing was drawn.
inline void saveReviewImage(const QImage& image, const std::string& name) {
    const std::filesystem::path folder = VEXMOOR_SCREENSHOTS_DIR;
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
}

inline void saveReviewImage(QWidget& widget, const std::string& name) {
    saveReviewImage(widget.grab().toImage(), name);
}

}  // namespace vexmoor::test
