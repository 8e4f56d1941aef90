#include "PaletteServices/MIDI/SysExAssembler.hpp"

#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <string>

namespace vexmoor {
namespace {
constexpr std::uint8_t startOfExclusive = 0xF0;
constexpr std::uint8_t endOfExclusive = 0xF7;
constexpr std::uint8_t firstRealTime = 0xF8;
}  // namespace

SysExAssembler::SysExAssembler(std::size_t maximumLength) : maximumLength_(maximumLength) {
    if (maximumLength_ < 2) {
        maximumLength_ = 2;
        invariantFailed(Log("midi"), "sysex maximum length below 2: " + std::to_string(maximumLength));
    }
}

std::optional<MIDIFrame> SysExAssembler::consume(std::uint8_t byte) {
    if (byte >= firstRealTime) return std::nullopt;
    if (byte < 0x80) {
        if (!isReceiving_) return std::nullopt;
        if (buffer_.size() + 2 <= maximumLength_)
            buffer_.push_back(byte);
        else
            discard();
        return std::nullopt;
    }
    if (byte == startOfExclusive) {
        if (isReceiving_) ++discardedCount_;
        buffer_.clear();
        buffer_.push_back(byte);
        isReceiving_ = true;
        return std::nullopt;
    }
    if (!isReceiving_) return std::nullopt;
    if (byte != endOfExclusive) {
        discard();
        return std::nullopt;
    }
    buffer_.push_back(byte);
    MIDIFrame frame(buffer_.begin(), buffer_.end());
    buffer_.clear();
    isReceiving_ = false;
    return frame;
}

std::vector<MIDIFrame> SysExAssembler::consume(std::span<const std::uint8_t> bytes) {
    std::vector<MIDIFrame> frames;
    for (const std::uint8_t byte : bytes)
        if (auto frame = consume(byte)) frames.push_back(std::move(*frame));
    return frames;
}

void SysExAssembler::dropFrameInProgress() {
    if (isReceiving_) discard();
}

void SysExAssembler::discard() {
    ++discardedCount_;
    isReceiving_ = false;
    buffer_.clear();
}

}  // namespace vexmoor
