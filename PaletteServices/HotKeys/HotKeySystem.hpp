#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"

#include <cstdint>
#include <functional>

namespace vexmoor {

// The system's side of global hot keys: grabbing combinations and telling
// of their presses. The hot-key center keeps the bookkeeping. Main thread.
class HotKeySystem {
public:
    // Called once per press of a grabbed combination (a key held down is
    // one press); gives 0 when handled, HotKeyError::notHandledStatus if not.
    using PressHandler = std::function<std::int32_t(KeyCombo)>;

    virtual ~HotKeySystem() = default;

    // 0, or the status that keeps presses from being received.
    virtual std::int32_t install(PressHandler handler) = 0;
    // 0, or the status of the refusal; a refused combination leaves nothing
    // of it grabbed.
    virtual std::int32_t grab(KeyCombo combo) = 0;
    virtual void ungrab(KeyCombo combo) = 0;
};

}  // namespace vexmoor
