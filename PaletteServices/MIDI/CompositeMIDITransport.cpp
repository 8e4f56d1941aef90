#include "PaletteServices/MIDI/CompositeMIDITransport.hpp"

#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <algorithm>
#include <exception>

namespace vexmoor {

CompositeMIDITransport::CompositeMIDITransport(std::vector<std::unique_ptr<MIDITransport>> parts)
    : parts_(std::move(parts)) {
    std::erase(parts_, nullptr);
    if (parts_.empty()) invariantFailed(Log("midi"), "midi transport made of no ports");
}

CompositeMIDITransport::~CompositeMIDITransport() {
    // Each part's own destructor copes with running on its receive thread.
    if (!isReceiveThread()) close();
}

void CompositeMIDITransport::open(FrameHandler onFrame) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        try {
            parts_[i]->open(onFrame);
        } catch (...) {
            for (std::size_t j = i; j-- > 0;) parts_[j]->close();
            throw;
        }
    }
}

void CompositeMIDITransport::send(std::span<const std::uint8_t> frame) {
    std::exception_ptr first;
    for (const auto& part : parts_) {
        try {
            part->send(frame);
        } catch (const MIDITransportError&) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void CompositeMIDITransport::close() {
    // Checked before anything closes, so a refusal leaves every part open.
    if (isReceiveThread()) {
        invariantFailed(Log("midi"), "midi ports closed from inside their frame callback");
        return;
    }
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) (*part)->close();
}

std::uint64_t CompositeMIDITransport::droppedFrameCount() const {
    std::uint64_t count = 0;
    for (const auto& part : parts_) count += part->droppedFrameCount();
    return count;
}

bool CompositeMIDITransport::isReceiveThread() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const auto& part) { return part->isReceiveThread(); });
}

}  // namespace vexmoor
