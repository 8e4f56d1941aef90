#pragma once

#include "PaletteServices/HotKeys/HotKeySystem.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include <memory>
#include <set>
#include <vector>

namespace vexmoor {

// Hot keys as passive key grabs on the X root window. A combination is
// grabbed four times, once with each state of Caps Lock and Num Lock, so it
// fires whatever those locks are; command is Control, control Mod4 (Super)
// and option Mod1 (Alt). The X server lets one client grab a combination twice, so a second
// grab of ours is refused here as taken. A key held down fires once:
// repeats are told apart with detectable auto-repeat. Main thread.
class X11HotKeySystem final : public HotKeySystem {
public:
    explicit X11HotKeySystem(std::shared_ptr<X11Connection> x11);
    ~X11HotKeySystem() override;
    X11HotKeySystem(const X11HotKeySystem&) = delete;
    X11HotKeySystem& operator=(const X11HotKeySystem&) = delete;

    // HotKeyError::noDisplayStatus without a display.
    std::int32_t install(PressHandler handler) override;
    // combinationTakenStatus when another client (or this one) holds any of
    // the four grabs, which are then all released; invalidHotKeyStatus for
    // a key code with no key on the server; noDisplayStatus without a
    // display.
    std::int32_t grab(KeyCombo combo) override;
    void ungrab(KeyCombo combo) override;

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned modifiers = 0;
        KeyCombo combo;
    };

    void handleEvent(const _XEvent& event);
    void ungrabAll(unsigned keycode, unsigned modifiers);

    std::shared_ptr<X11Connection> x11_;
    X11Connection::Subscription events_;
    PressHandler handler_;
    std::vector<Grab> grabs_;
    // Keys of our grabs pressed and not released yet.
    std::set<unsigned> held_;
};

}  // namespace vexmoor
