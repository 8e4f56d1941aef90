#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteServices/HotKeys/HotKeyID.hpp"

#include <functional>

namespace vexmoor {

// The global hot keys the engine registers. Main thread.
class HotKeyRegistering {
public:
    using Action = std::function<void()>;

    virtual ~HotKeyRegistering() = default;

    // Replaces any registration of `id`. Throws HotKeyError. The action runs
    // on the main thread when the combination is pressed, whichever
    // application is in front.
    virtual void registerHotKey(KeyCombo combo, HotKeyID id, Action action) = 0;
    virtual void unregister(HotKeyID id) = 0;
};

}  // namespace vexmoor
