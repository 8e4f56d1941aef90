#include "Vexmoor/Support/widgets/QtScreens.hpp"

#include "Vexmoor/Support/ScreenSpace.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace vexmoor {

namespace {

double primaryHeight() {
    const auto* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

Screen screenOf(const QScreen& screen, double primary) {
    return {.frame = ScreenSpace::fromQt(screen.geometry(), primary),
            .visibleFrame = ScreenSpace::fromQt(screen.availableGeometry(), primary),
            .device = {.manufacturer = screen.manufacturer().toStdString(),
                       .model = screen.model().toStdString(),
                       .serialNumber = screen.serialNumber().toStdString(),
                       .connector = screen.name().toStdString()}};
}

}  // namespace

std::vector<Screen> QtScreens::screens() const {
    const double primary = primaryHeight();
    std::vector<Screen> result;
    // Qt lists the primary screen first.
    for (const QScreen* screen : QGuiApplication::screens()) result.push_back(screenOf(*screen, primary));
    return result;
}

std::optional<Screen> QtScreens::mainScreen() const {
    const auto* window = QGuiApplication::focusWindow();
    if (!window || !window->screen()) return std::nullopt;
    return screenOf(*window->screen(), primaryHeight());
}

std::optional<Point> QtScreens::mouseLocation() const {
    if (QGuiApplication::screens().isEmpty()) return std::nullopt;
    return ScreenSpace::fromQt(QCursor::pos(), primaryHeight());
}

}  // namespace vexmoor
