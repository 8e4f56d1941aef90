#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The application menu's three commands as data. Linux has no global menu
// bar: the settings window's menu bar shows them. Text fields keep Qt's own
// editing shortcuts, so there is no Edit menu of ours.
enum class ApplicationMenuAction { about, settings, quit };

struct ApplicationMenuItem {
    std::optional<ApplicationMenuAction> action;  // none: a separator
    std::string title;
    std::string shortcut;  // QKeySequence text, empty for none

    friend bool operator==(const ApplicationMenuItem&, const ApplicationMenuItem&) = default;
};

namespace ApplicationMenu {

// About Vexmoor, separator, Settings… (Ctrl+,), separator, Quit Vexmoor (Ctrl+Q).
std::vector<ApplicationMenuItem> items();

// The three commands are off while the palette is the key window, so its
// keys never open settings or quit behind the user's back.
bool isEnabled(ApplicationMenuAction action, bool paletteIsKeyWindow);

}  // namespace ApplicationMenu

}  // namespace vexmoor
