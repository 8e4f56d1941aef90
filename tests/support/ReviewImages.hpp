#pragma once

#include "Vexmoor/Controls/KeyComboFormatter.hpp"
#include "Vexmoor/Support/AppColors.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The review images the widget tests draw. Their programs name the build's
// screenshots/ folder in VEXMOOR_SCREENSHOTS_DIR.
namespace vexmoor::test {

// The window colour of each appearance, as the desktop gives it.
inline QColor reviewWindowColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(40, 40, 42) : QColor(246, 246, 246);
}

// `top` drawn over the opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// WCAG's contrast ratio of two opaque colours, from their relative
// luminance: 4.5 is what body text needs.
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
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

// A window with the dialog it shows, as the user sees them: the dialog
// (its own window) over the window, centred across it near its top, with a
// frame and a shadow as a desktop draws them.
inline QImage windowWithDialog(QWidget& window, QWidget& dialog) {
    QApplication::processEvents();
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage box = dialog.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QSize size = box.size() / box.devicePixelRatio();
    const QSize area = image.size() / ratio;
    const QRect frame(std::max(0, (area.width() - size.width()) / 2), std::min(60, std::max(0, area.height() - size.height())),
                      size.width(), size.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int spread = 8; spread > 0; spread -= 2)
        painter.fillRect(frame.adjusted(-spread, -spread + 3, spread, spread + 3), QColor(0, 0, 0, 14));
    painter.drawImage(frame, box);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.drawRect(QRectF(frame).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.end();
    return image;
}

inline void saveReviewImage(QWidget& window, QWidget& dialog, const std::string& name) {
    saveReviewImage(windowWithDialog(window, dialog), name);
}

// Key texts as a US keyboard types them, as the app's formatter gives them
// over the layout in use: the review images show real keys, not key codes.
inline KeyComboFormatter reviewFormatter() {
    return {[](std::uint16_t keyCode) -> std::optional<std::string> {
        static const std::map<std::uint16_t, std::string> keys = {
            {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},  {7, "x"},  {8, "c"},
            {9, "v"},  {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"}, {15, "r"}, {16, "y"}, {17, "t"}, {18, "1"},
            {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"}, {27, "-"},
            {28, "8"}, {29, "0"}, {30, "]"}, {31, "o"}, {32, "u"}, {33, "["}, {34, "i"}, {35, "p"}, {37, "l"},
            {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"}, {46, "m"},
            {47, "."}, {50, "`"},
        };
        const auto found = keys.find(keyCode);
        if (found == keys.end()) return std::nullopt;
        return found->second;
    }};
}

}  // namespace vexmoor::test
