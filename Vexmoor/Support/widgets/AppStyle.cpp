#include "Vexmoor/Support/widgets/AppStyle.hpp"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace vexmoor {

Appearance AppStyle::appearance(const QWidget& widget) {
    return widget.palette().color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

namespace {
constexpr const char* appStyleChosenProperty = "vexmoorAppearance";
}

void AppStyle::choose(QWidget& window, std::optional<Appearance> appearance) {
    if (chosenAppearance(window) == appearance) return;
    if (!appearance) {
        window.setProperty(appStyleChosenProperty, QVariant());
        window.setPalette(QPalette());
        return;
    }
    const bool dark = *appearance == Appearance::dark;
    window.setProperty(appStyleChosenProperty, dark ? 2 : 1);
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 42) : QColor(246, 246, 246));
    palette.setColor(QPalette::WindowText, color(AppColor::label, *appearance));
    palette.setColor(QPalette::ButtonText, color(AppColor::label, *appearance));
    palette.setColor(QPalette::Button, dark ? QColor(80, 80, 84) : QColor(252, 252, 252));
    window.setPalette(palette);
}

std::optional<Appearance> AppStyle::chosenAppearance(const QWidget& window) {
    const QVariant chosen = window.property(appStyleChosenProperty);
    if (!chosen.isValid()) return std::nullopt;
    return chosen.toInt() == 2 ? Appearance::dark : Appearance::light;
}

QColor AppStyle::color(AppColor color, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    const int ink = dark ? 255 : 0;
    switch (color) {
        case AppColor::label: return QColor(ink, ink, ink, 217);
        case AppColor::secondaryLabel: return QColor(ink, ink, ink, dark ? 140 : 128);
        case AppColor::tertiaryLabel: return QColor(ink, ink, ink, dark ? 64 : 66);
        case AppColor::quaternaryLabel: return QColor(ink, ink, ink, dark ? 26 : 25);
        case AppColor::separator: return QColor(ink, ink, ink, 26);
        case AppColor::red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
        case AppColor::yellow: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
        case AppColor::orange: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
        case AppColor::green: return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
        case AppColor::accent: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
        case AppColor::white: return QColor(255, 255, 255);
    }
    return QColor(ink, ink, ink);
}

QFont AppStyle::font(double size, FontWeight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    switch (weight) {
        case FontWeight::regular: font.setWeight(QFont::Normal); break;
        case FontWeight::medium: font.setWeight(QFont::Medium); break;
        case FontWeight::semibold: font.setWeight(QFont::DemiBold); break;
        case FontWeight::bold: font.setWeight(QFont::Bold); break;
    }
    return font;
}

}  // namespace vexmoor
