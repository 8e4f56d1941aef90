#pragma once

#include "PaletteServices/MIDI/SysExAssembler.hpp"

#include <cstdint>
#include <functional>
#include <span>

namespace vexmoor {

// The virtual MIDI ports as the script link uses them: whole SysEx frames
// out, and every complete frame that comes in handed to the main thread,
// one at a time and in arrival order. Main thread.
class ScriptTransport {
public:
    using FrameHandler = std::function<void(const MIDIFrame& frame)>;

    virtual ~ScriptTransport() = default;

    // Creates the ports; `onFrame` runs on the main thread for each frame
    // until close(). Nothing happens when already open. Throws
    // MIDITransportError; the transport then stays closed and may be opened
    // again.
    virtual void open(FrameHandler onFrame) = 0;
    // Throws MIDITransportError: closed when not open.
    virtual void send(std::span<const std::uint8_t> frame) = 0;
    // Disposes of the ports; no frame that came before is delivered after
    // it. Safe at any time, and more than once.
    virtual void close() = 0;
};

}  // namespace vexmoor
