#pragma once

#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

struct EngineStatus;

// What the tray icon and its menu show, as one plain value: the icon and
// the menu are redrawn only when this value changes.
struct StatusMenuModel {
    enum class Icon { connected, inactive, waiting, setupNeeded, outdated, problem };

    // A problem line of the menu and the one-click fix offered below it.
    struct StatusLine {
        std::string text;
        std::optional<EngineFix> fix;

        friend bool operator==(const StatusLine&, const StatusLine&) = default;
    };

    // The display text of a hot key ("Ctrl+Alt+Super+P").
    using Describe = std::function<std::string(const KeyCombo&)>;

    Icon icon = Icon::inactive;
    std::string connectionMessage;
    std::vector<StatusLine> statusLines;  // the connection line first
    KeyCombo hotkey;
    KeyCombo stopHotkey;
    bool isSequenceRunning = false;

    friend bool operator==(const StatusMenuModel&, const StatusMenuModel&) = default;

    static StatusMenuModel make(const EngineStatus& status, KeyCombo hotkey, KeyCombo stopHotkey,
                                bool isSequenceRunning, const Describe& describe);

    static Icon iconFor(ConnectionState state);
    static std::string connectionText(const EngineStatus& status);
    // The lines after the connection line, in the order they are checked.
    static std::vector<StatusLine> indicatorLines(const EngineStatus& status, const Describe& describe);
    // A hot key spelled by KeyText when its key has a name in Cubase's
    // notation, else the modifiers, "#" and the decimal key code.
    static std::string hotkeyText(const KeyCombo& combo, const std::optional<std::string>& character);

    // The icon's symbol name.
    std::string_view symbolName() const;
    // Drawn like a disabled button: Cubase is not running.
    bool isDimmed() const { return icon == Icon::inactive; }
    // "Vexmoor: <connection message>", also the accessible name.
    std::string toolTip() const;
};

// What choosing a menu entry does.
enum class StatusMenuAction { openPalette, stopSequence, openSettings, openSupport, performFix, quit };

// One entry of the tray menu. An entry that runs a fix carries the fix
// itself, so a click always runs the fix of the line it stood below.
struct StatusMenuEntry {
    enum class Kind { item, separator };

    Kind kind = Kind::item;
    std::string title;
    std::optional<StatusMenuAction> action;  // none: a disabled status line
    std::optional<EngineFix> fix;            // for performFix
    std::string keyText;                     // the key equivalent's text, empty for none
    int indentation = 0;

    bool isEnabled() const { return kind == Kind::item && action.has_value(); }

    friend bool operator==(const StatusMenuEntry&, const StatusMenuEntry&) = default;
};

// The menu's entries, in order. `describe` gives the text of the palette
// and stop hot keys. There is no "Check for Updates…": no updater exists.
std::vector<StatusMenuEntry> statusMenuEntries(const StatusMenuModel& model, const StatusMenuModel::Describe& describe);

// Which of icon and menu to redraw for a new model. The menu is never
// rebuilt while it is open (its entries would vanish under the pointer):
// the change waits until it closes. The icon follows at once.
class StatusMenuRefresh {
public:
    struct Redraw {
        bool icon = false;
        bool menu = false;
    };

    Redraw offer(StatusMenuModel model);
    void menuOpened() { menuOpen_ = true; }
    // True when a change arrived while the menu was open.
    bool menuClosed();

    const std::optional<StatusMenuModel>& current() const { return current_; }
    bool isMenuOpen() const { return menuOpen_; }

private:
    std::optional<StatusMenuModel> current_;
    bool menuOpen_ = false;
    bool menuStale_ = false;
};

}  // namespace vexmoor
