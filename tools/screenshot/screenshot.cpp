// vexmoor-screenshot FILE.png: saves the whole screen of $DISPLAY.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

// Forces Qt's X11 backend, captures the primary screen and writes it as PNG to the one path
// argument, exiting 2 on bad usage and 1 on failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexmoor-screenshot FILE.png\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Must come after setenv, since the platform plugin is picked here.
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 grabs the whole screen, and the null check runs first so screen is never
    // dereferenced when absent.
    if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "vexmoor-screenshot: could not save %s\n", argv[1]);
        return 1;
    }
    return 0;
}
