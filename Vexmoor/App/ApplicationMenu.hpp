#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The application menu's three commands and the Edit menu's standard
// commands as data. Linux has no global menu bar: the settings window's
// menu bar shows both menus.
enum class ApplicationMenuAction { about, settings, quit };
enum class EditMenuAction { undo, redo, cut, copy, paste, selectAll };

struct ApplicationMenuItem {
    std::optional<ApplicationMenuAction> action;  // none: a separator
    std::string title;
    std::string shortcut;  // QKeySequence text, empty for none

    friend bool operator==(const ApplicationMenuItem&, const ApplicationMenuItem&) = default;
};

struct EditMenuItem {
    std::optional<EditMenuAction> action;  // none: a separator
    std::string title;
    std::string shortcut;

    friend bool operator==(const EditMenuItem&, const EditMenuItem&) = default;
};

namespace ApplicationMenu {

// About Vexmoor, separator, Settings… (Ctrl+,), separator, Quit Vexmoor (Ctrl+Q).
std::vector<ApplicationMenuItem> items();

// The three commands are off while the palette is the key window, so its
// keys never open settings or quit behind the user's back.
bool isEnabled(ApplicationMenuAction action, bool paletteIsKeyWindow);

// The Edit menu's title and its items: Undo, Redo, separator, Cut, Copy,
// Paste, Select All, with the desktop's usual keys. They act on the text
// field that has the keyboard.
std::string editTitle();
std::vector<EditMenuItem> editItems();

// What the text field with the keyboard allows; the Edit menu enables its
// items from it.
struct TextFieldState {
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    bool isReadOnly = false;
    bool hasText = false;
    bool clipboardHasText = false;
};
// Without a text field with the keyboard every item is off.
bool isEnabled(EditMenuAction action, const std::optional<TextFieldState>& field);

}  // namespace ApplicationMenu

}  // namespace vexmoor
