#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

class X11Connection;

// Which character a key types on the keyboard layout in use, and a call
// when that layout changes. With an X display the layout is the server's
// keymap in its current group; without one it is built from `fallback`
// names. Main thread only.
class KeyboardLayout {
public:
    // XKB names of a keymap; an empty one takes xkbcommon's default (the
    // XKB_DEFAULT_* environment, else evdev, pc105, us).
    struct Names {
        std::string rules;
        std::string model;
        std::string layout;
        std::string variant;
        std::string options;
    };

    // Observes the server's keymap and group: `onChange` runs once per
    // change, on the executor's thread, until invalidate().
    KeyboardLayout(Executor& executor, std::shared_ptr<X11Connection> x11, std::function<void()> onChange,
                   Names fallback = {});
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Stops reporting changes (the characters keep following the server);
    // twice is harmless.
    void invalidate();

    // The text the key types with these modifiers: shift and option (the
    // third level, where AltGr types on a PC) count, command and control do
    // not. Nothing for a key the layout lacks, for a dead key and for text
    // of control characters only (Return, Tab, Escape, Delete).
    std::optional<std::string> character(std::uint16_t keyCode, KeyModifiers modifiers);

    // True while the layout is the X server's.
    bool followsServer() const;
    // "the X server's keymap", or which names it was built from and why.
    std::string status() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor
