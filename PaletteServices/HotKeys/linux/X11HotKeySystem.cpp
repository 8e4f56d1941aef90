#include "PaletteServices/HotKeys/X11HotKeySystem.hpp"

#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "PaletteServices/X11/linux/X11Support.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace vexmoor {
namespace {

constexpr unsigned relevantModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Command is Ctrl, the primary modifier of Linux desktop apps; control is
// Super, option Alt.
unsigned xModifiers(KeyModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers.contains(KeyModifiers::shift())) mask |= ShiftMask;
    if (modifiers.contains(KeyModifiers::command())) mask |= ControlMask;
    if (modifiers.contains(KeyModifiers::option())) mask |= Mod1Mask;
    if (modifiers.contains(KeyModifiers::control())) mask |= Mod4Mask;
    return mask;
}

// The modifier bit Num Lock sets on this server (Mod2 on most), or 0.
unsigned numLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map && numLock != 0) {
        for (int modifier = 0; modifier < 8 && mask == 0; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLock) mask = 1u << modifier;
    }
    if (map) XFreeModifiermap(map);
    return mask;
}

// The four lock states a grab must cover, without repeats when the server
// has no Num Lock.
std::vector<unsigned> lockVariants(Display* display) {
    const unsigned numLock = numLockMask(display);
    std::vector<unsigned> variants = {0, LockMask};
    if (numLock != 0 && numLock != LockMask) {
        variants.push_back(numLock);
        variants.push_back(numLock | LockMask);
    }
    return variants;
}

std::optional<unsigned> xKeycode(Display* display, std::uint16_t macKeyCode) {
    const auto evdev = EvdevKeyCodes::evdevCode(macKeyCode);
    if (!evdev) return std::nullopt;
    const unsigned keycode = *evdev + EvdevKeyCodes::xKeycodeOffset;
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display, &min, &max);
    if (keycode < static_cast<unsigned>(min) || keycode > static_cast<unsigned>(max)) return std::nullopt;
    return keycode;
}

}  // namespace

X11HotKeySystem::X11HotKeySystem(std::shared_ptr<X11Connection> x11) : x11_(std::move(x11)) {}

X11HotKeySystem::~X11HotKeySystem() {
    events_.end();
    for (const auto& grab : grabs_) ungrabAll(grab.keycode, grab.modifiers);
}

std::int32_t X11HotKeySystem::install(PressHandler handler) {
    Display* display = x11_->display();
    if (!display) return HotKeyError::noDisplayStatus;
    // A held key then repeats as presses alone, without releases between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    handler_ = std::move(handler);
    events_ = x11_->subscribe([this](const XEvent& event) { handleEvent(event); });
    x11_->dispatchSoon();
    return 0;
}

std::int32_t X11HotKeySystem::grab(KeyCombo combo) {
    Display* display = x11_->display();
    if (!display) return HotKeyError::noDisplayStatus;
    const auto keycode = xKeycode(display, combo.keyCode);
    if (!keycode) return HotKeyError::invalidHotKeyStatus;
    const unsigned modifiers = xModifiers(combo.modifiers);
    if (std::any_of(grabs_.begin(), grabs_.end(),
                    [&](const Grab& g) { return g.keycode == *keycode && g.modifiers == modifiers; }))
        return HotKeyError::combinationTakenStatus;

    const Window root = x11_->rootWindow();
    std::vector<unsigned> done;
    std::int32_t status = 0;
    for (unsigned variant : lockVariants(display)) {
        X11ErrorTrap trap(display);
        XGrabKey(display, static_cast<int>(*keycode), modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
        const int error = trap.sync();
        if (error == Success) {
            done.push_back(variant);
            continue;
        }
        status = error == BadAccess ? HotKeyError::combinationTakenStatus : HotKeyError::invalidHotKeyStatus;
        break;
    }
    if (status != 0) {
        // A failed grab is never half a grab.
        for (unsigned variant : done) XUngrabKey(display, static_cast<int>(*keycode), modifiers | variant, root);
        XSync(display, False);
    } else {
        grabs_.push_back({*keycode, modifiers, combo});
    }
    x11_->dispatchSoon();
    return status;
}

void X11HotKeySystem::ungrab(KeyCombo combo) {
    const auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& grab) { return grab.combo == combo; });
    if (it == grabs_.end()) return;
    const Grab gone = *it;
    grabs_.erase(it);
    ungrabAll(gone.keycode, gone.modifiers);
}

void X11HotKeySystem::ungrabAll(unsigned keycode, unsigned modifiers) {
    Display* display = x11_->display();
    if (!display) return;
    {
        X11ErrorTrap trap(display);
        for (unsigned variant : lockVariants(display))
            XUngrabKey(display, static_cast<int>(keycode), modifiers | variant, x11_->rootWindow());
        trap.sync();
    }
    x11_->dispatchSoon();
}

void X11HotKeySystem::handleEvent(const XEvent& event) {
    if (event.type == KeyRelease) {
        held_.erase(event.xkey.keycode);
        return;
    }
    if (event.type != KeyPress || event.xkey.window != x11_->rootWindow()) return;
    const unsigned keycode = event.xkey.keycode;
    const unsigned modifiers = event.xkey.state & relevantModifiers;
    const auto it = std::find_if(grabs_.begin(), grabs_.end(),
                                 [&](const Grab& g) { return g.keycode == keycode && g.modifiers == modifiers; });
    if (it == grabs_.end()) return;
    // An auto-repeat: the key was not released since its press.
    if (!held_.insert(keycode).second) return;
    if (handler_) handler_(it->combo);
}

}  // namespace vexmoor
