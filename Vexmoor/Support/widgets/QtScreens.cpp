/*
 * Adapts Qt's screen list to the Screens interface. Each QScreen's geometry and available geometry
 * are converted into screen space with ScreenSpace::fromQt, using the primary screen's height. The
 * device fields are copied from the QScreen strings. fromWindowList stands apart from the rest: it
 * rescales native pixel bounds into Qt's device-independent desktop coordinates.
 */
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
    // With no primary screen, the flip height is 0.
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
    // No focused window, or a focused window without a screen, gives no main screen.
    if (!window || !window->screen()) return std::nullopt;
    return screenOf(*window->screen(), primaryHeight());
}

Rect QtScreens::fromWindowList(const Rect& bounds) {
    const QScreen* chosen = QGuiApplication::primaryScreen();
    const double centreX = bounds.x + bounds.width / 2;
    const double centreY = bounds.y + bounds.height / 2;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect points = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // The bounds are in native pixels, so each screen's extent is scaled up by its ratio
        // before testing which screen holds the centre; the first match wins.
        const double nativeWidth = points.width() * ratio;
        const double nativeHeight = points.height() * ratio;
        if (centreX >= points.x() && centreX < points.x() + nativeWidth && centreY >= points.y() &&
            centreY < points.y() + nativeHeight) {
            chosen = screen;
            break;
        }
    }
    // With no screen at all, the bounds are returned unchanged.
    if (!chosen) return bounds;
    const double ratio = chosen->devicePixelRatio();
    if (ratio <= 0 || ratio == 1) return bounds;
    const QPoint origin = chosen->geometry().topLeft();
    // Scales about the chosen screen's top-left corner. With ratio 2 and origin x 1920, x 2920
    // becomes 1920 + 1000 / 2 = 2420, and a width of 800 becomes 400.
    return {origin.x() + (bounds.x - origin.x()) / ratio, origin.y() + (bounds.y - origin.y()) / ratio,
            bounds.width / ratio, bounds.height / ratio};
}

std::optional<Point> QtScreens::mouseLocation() const {
    // Without any screen, no pointer location is reported.
    if (QGuiApplication::screens().isEmpty()) return std::nullopt;
    return ScreenSpace::fromQt(QCursor::pos(), primaryHeight());
}

}  // namespace vexmoor
