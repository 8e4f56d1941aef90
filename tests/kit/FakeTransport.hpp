#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Engine/ScriptTransport.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "kit/EventLog.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexmoor::test {

// The engine's MIDI ports in memory. What the app sends is recorded and
// shown to a peer (FakeScript); what the peer sends comes back to the app
// through the executor on a later turn, never inside the call that caused
// it, and frames still on their way when the transport closes or reopens
// are never delivered, as with the real ports.
class FakeTransport final : public ScriptTransport {
public:
    explicit FakeTransport(Executor& main);

    void open(FrameHandler onFrame) override;
    void send(std::span<const std::uint8_t> frame) override;
    void close() override;

    // The peer's side: each frame goes to the app on a later turn.
    void deliver(MIDIFrame frame);
    void deliver(std::vector<MIDIFrame> frames);

    bool isOpen() const;
    int openCount() const { return openCount_; }
    int closeCount() const { return closeCount_; }

    // Thrown by the next open() instead of opening, then forgotten.
    std::optional<MIDITransportError> openError;
    // Thrown by every send() while set; the frame is not sent.
    std::optional<MIDITransportError> sendError;
    // Every frame sent, oldest first.
    std::vector<MIDIFrame> sent;
    // Hears each frame right after it was sent.
    std::function<void(const MIDIFrame&)> onSent;
    // Where "transport.open" and "transport.close" go.
    std::shared_ptr<EventLog> events;

private:
    struct State;

    Executor& main_;
    std::shared_ptr<State> state_;
    int openCount_ = 0;
    int closeCount_ = 0;
};

}  // namespace vexmoor::test
