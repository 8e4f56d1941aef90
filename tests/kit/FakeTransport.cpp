/*
 * Keeps the port's open flag, a generation count and the frame handler in a State shared with
 * posted deliveries. A queued frame carries the generation it was posted at and drops itself if a
 * close or reopen has moved it since. Only open and close move the generation, and only when they
 * change the open flag; send records each frame and shows it to the peer.
 */
#include "kit/FakeTransport.hpp"

#include <utility>

namespace vexmoor::test {

struct FakeTransport::State {
    std::uint64_t generation = 0;
    bool isOpen = false;
    std::shared_ptr<const FrameHandler> handler;
};

FakeTransport::FakeTransport(Executor& main) : main_(main), state_(std::make_shared<State>()) {}

void FakeTransport::open(FrameHandler onFrame) {
    // Opening an open transport returns before openError is taken, so that error waits for the
    // first open that would really open.
    if (state_->isOpen) return;
    if (auto error = std::exchange(openError, std::nullopt)) throw *error;
    ++openCount_;
    recordEvent(events, "transport.open");
    // A frame posted at generation 1 is dropped after close (2) and reopen (3).
    ++state_->generation;
    state_->isOpen = true;
    state_->handler = std::make_shared<const FrameHandler>(std::move(onFrame));
}

void FakeTransport::send(std::span<const std::uint8_t> frame) {
    if (!state_->isOpen) throw MIDITransportError::closed();
    if (sendError) throw *sendError;
    sent.emplace_back(frame.begin(), frame.end());
    if (auto peer = onSent) peer(sent.back());
}

void FakeTransport::close() {
    if (!state_->isOpen) return;
    ++closeCount_;
    recordEvent(events, "transport.close");
    ++state_->generation;
    state_->isOpen = false;
    state_->handler.reset();
}

bool FakeTransport::isOpen() const { return state_->isOpen; }

void FakeTransport::deliver(MIDIFrame frame) {
    if (!state_->isOpen) return;
    main_.post([weak = std::weak_ptr<State>(state_), generation = state_->generation, frame = std::move(frame)] {
        const auto state = weak.lock();
        if (!state || state->generation != generation || !state->handler) return;
        // A local copy of the pointer keeps the handler alive if it calls close() while it runs.
        const auto handler = state->handler;
        (*handler)(frame);
    });
}

void FakeTransport::deliver(std::vector<MIDIFrame> frames) {
    for (auto& frame : frames) deliver(std::move(frame));
}

}  // namespace vexmoor::test
