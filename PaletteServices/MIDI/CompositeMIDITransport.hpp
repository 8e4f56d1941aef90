#pragma once

#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <memory>
#include <vector>

namespace vexmoor {

// Several transports as one: opened together (all or none), every frame
// sent through each, frames from each delivered to the one callback, which
// then runs on the parts' receive threads, possibly at the same time.
class CompositeMIDITransport final : public MIDITransport {
public:
    // At least one part; all of them not yet open.
    explicit CompositeMIDITransport(std::vector<std::unique_ptr<MIDITransport>> parts);
    ~CompositeMIDITransport() override;

    // Opens the parts in order; when one fails, closes those opened before
    // and throws its error.
    void open(FrameHandler onFrame) override;
    // Sends through every part, even after one failed; then throws the
    // first failure.
    void send(std::span<const std::uint8_t> frame) override;
    // Closes the parts in reverse order. Refused from any part's callback.
    void close() override;
    std::uint64_t droppedFrameCount() const override;
    bool isReceiveThread() const override;

    std::size_t partCount() const { return parts_.size(); }

private:
    std::vector<std::unique_ptr<MIDITransport>> parts_;
};

}  // namespace vexmoor
