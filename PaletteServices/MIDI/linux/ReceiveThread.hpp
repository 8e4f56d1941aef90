#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor {

class Log;

// The receive thread of a MIDI backend: the body polls its own descriptors
// together with wakeDescriptor() and returns once stopRequested().
class ReceiveThread {
public:
    ReceiveThread() = default;
    ~ReceiveThread();
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;

    // Starts `body` on a thread called `name`. Throws MIDITransportError
    // coreMIDI for "eventfd" or "pthread_create".
    void start(const std::string& name, std::function<void()> body);

    int wakeDescriptor() const { return wake_.get(); }
    // Makes the thread's poll return; any thread.
    void wake();
    // Consumes the wake-ups so far; on the thread, after its poll saw them.
    void clearWake();
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
    bool isCurrent() const { return id_.load() == std::this_thread::get_id(); }

    // Asks the body to return and joins the thread. Never on the thread.
    void stop();
    // On the thread itself, where it cannot be joined: asks the body to
    // return and lets the thread end on its own.
    void stopFromWithin();

    // On the thread: hands `frames` to `handler` one by one and empties
    // them. Stops early once close() has begun, whose caller wants no more
    // frames; a handler's failure is logged and the next frame goes on.
    void deliver(std::vector<MIDIFrame>& frames, const MIDITransport::FrameHandler& handler, const Log& log) const;

private:
    FileDescriptor wake_;
    std::atomic<bool> stop_{false};
    std::atomic<std::thread::id> id_{};
    std::thread thread_;
};

}  // namespace vexmoor
