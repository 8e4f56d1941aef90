#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vexmoor {

using MIDIFrame = std::vector<std::uint8_t>;

// Cuts a MIDI byte stream into complete SysEx frames. A frame returned
// always starts with F0, ends with F7, holds only data bytes between them
// and is at most `maximumLength` bytes long. Real-time bytes (F8-FF) inside
// a frame are skipped; a new F0 restarts the frame; any other status byte,
// or a data byte that would leave no room for the closing F7, drops it.
// Every frame begun and dropped counts in `discardedCount`. Bytes outside a
// frame are ignored. A plain value: not thread safe.
class SysExAssembler {
public:
    static constexpr std::size_t defaultMaximumLength = 65536;

    // `maximumLength` counts F0 and F7; below 2 is a programming error and
    // is then taken as 2.
    explicit SysExAssembler(std::size_t maximumLength = defaultMaximumLength);

    // The frame this byte completes, if any.
    std::optional<MIDIFrame> consume(std::uint8_t byte);
    // The frames these bytes complete, in order.
    std::vector<MIDIFrame> consume(std::span<const std::uint8_t> bytes);

    // Drops the frame in progress, counting it, as a status byte would:
    // for bytes known to be lost (a sender gone, an input overflow).
    void dropFrameInProgress();

    std::size_t maximumLength() const { return maximumLength_; }
    std::size_t discardedCount() const { return discardedCount_; }
    bool isReceiving() const { return isReceiving_; }

private:
    void discard();

    std::size_t maximumLength_;
    std::size_t discardedCount_ = 0;
    // The frame in progress, from its F0; its capacity is kept between
    // frames so steady traffic does not allocate.
    MIDIFrame buffer_;
    bool isReceiving_ = false;
};

}  // namespace vexmoor
