#pragma once

#include "PaletteServices/MIDI/SysExAssembler.hpp"

#include <cstdint>
#include <functional>
#include <span>

namespace vexmoor {

// The app's two virtual MIDI ports at the byte level: whole SysEx frames go
// out, every complete incoming frame comes back through a callback. What
// the frames mean is the script protocol's business.
//
// A transport opens once: open() on an open transport does nothing, and
// after close() it stays closed (make a new one to open again). send(),
// close() and the counters may be called from any thread.
//
// Threads: frames reach the callback on the transport's receive thread, in
// arrival order per sender, outside every lock of the transport, so the
// callback may send. close() stops and joins that thread: no callback runs
// once close() has returned. Calling close() from inside the callback is a
// programming error and is refused. Destroying a transport closes it.
class MIDITransport {
public:
    // Takes one complete F0 ... F7 frame. Called on the receive thread; it
    // must be safe to call from any thread. An exception it throws is
    // logged and the frame dropped.
    using FrameHandler = std::function<void(MIDIFrame frame)>;

    virtual ~MIDITransport() = default;

    // Creates the ports and starts delivering frames to `onFrame`. Throws
    // MIDITransportError: portsBusy when another process holds the ports,
    // coreMIDI for a failing system call, closed after close(). A failed
    // open leaves nothing open; a new transport tries again.
    virtual void open(FrameHandler onFrame) = 0;
    // Sends the bytes as they are (the caller passes one whole frame); an
    // empty array sends nothing. Throws MIDITransportError: closed when the
    // ports are not open, coreMIDI when the system refuses the bytes.
    virtual void send(std::span<const std::uint8_t> frame) = 0;
    // Closes the ports and joins the receive thread, once; later calls do
    // nothing.
    virtual void close() = 0;

    // Incoming frames begun and then dropped (malformed, too long, or cut
    // off by a sender that went away) since the transport was made.
    virtual std::uint64_t droppedFrameCount() const = 0;
    // True on the thread that runs the frame callback.
    virtual bool isReceiveThread() const = 0;
};

}  // namespace vexmoor
