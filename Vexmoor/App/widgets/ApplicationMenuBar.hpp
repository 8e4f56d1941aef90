#pragma once

#include "Vexmoor/App/ApplicationMenu.hpp"

#include <functional>

class QMenuBar;
class QWidget;

namespace vexmoor {

struct ApplicationMenuHandlers {
    std::function<void(ApplicationMenuAction)> perform;
    // The application menu's items are off while this says the palette is
    // the key window.
    std::function<bool()> paletteIsKeyWindow;
};

// The settings window's menu bar: the application menu ("Vexmoor": About,
// Settings…, Quit) and the Edit menu, whose items act on the window's text
// field that has the keyboard and are enabled by what it allows.
QMenuBar* makeApplicationMenuBar(QWidget& window, ApplicationMenuHandlers handlers);

}  // namespace vexmoor
