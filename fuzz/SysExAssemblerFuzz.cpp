// Arbitrary MIDI bytes, cut into arbitrary pieces, to the SysEx assembler, as
// a peer of the MIDI ports could send them.
//
// Byte 0 chooses the frame limit, byte 1 seeds the cutting; the rest is the
// stream. Every frame must start with F0, end with F7, hold only data bytes
// between them and stay within the limit; frames and the discard count must
// not depend on how the stream was cut, and must match a plain reading of
// the byte table.
#include "PaletteServices/MIDI/SysExAssembler.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using vexmoor::MIDIFrame;
using vexmoor::SysExAssembler;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// The byte table, written out once more as simply as it reads.
struct Reference {
    std::size_t limit;
    std::size_t discarded = 0;
    bool receiving = false;
    MIDIFrame buffer;
    std::vector<MIDIFrame> frames;

    void feed(std::uint8_t byte) {
        if (byte >= 0xF8) return;
        if (byte == 0xF0) {
            if (receiving) ++discarded;
            buffer.assign(1, byte);
            receiving = true;
        } else if (!receiving) {
            return;
        } else if (byte == 0xF7) {
            buffer.push_back(byte);
            frames.push_back(buffer);
            receiving = false;
        } else if (byte >= 0x80 || buffer.size() + 2 > limit) {
            ++discarded;
            receiving = false;
        } else {
            buffer.push_back(byte);
        }
    }
};

void checkFrame(const MIDIFrame& frame, std::size_t limit) {
    require(frame.size() >= 2 && frame.size() <= limit);
    require(frame.front() == 0xF0 && frame.back() == 0xF7);
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) require(frame[i] < 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    constexpr std::size_t limits[] = {2, 3, 4, 5, 16, 300, SysExAssembler::defaultMaximumLength};
    const std::size_t limit = limits[data[0] % std::size(limits)];
    std::uint32_t cut = data[1] * 2654435761u + 1;
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    Reference reference{.limit = limit};
    for (const std::uint8_t byte : stream) reference.feed(byte);

    SysExAssembler whole(limit);
    const auto wholeFrames = whole.consume(stream);

    SysExAssembler pieces(limit);
    std::vector<MIDIFrame> pieceFrames;
    std::size_t lastDiscarded = 0;
    for (std::size_t at = 0; at < stream.size();) {
        cut = cut * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(cut >> 24 & 0x3F, stream.size() - at);
        if (length == 0) {
            if (auto frame = pieces.consume(stream[at])) pieceFrames.push_back(std::move(*frame));
            ++at;
        } else {
            for (auto& frame : pieces.consume(stream.subspan(at, length))) pieceFrames.push_back(std::move(frame));
            at += length;
        }
        require(pieces.discardedCount() >= lastDiscarded);
        lastDiscarded = pieces.discardedCount();
    }

    for (const auto& frame : wholeFrames) checkFrame(frame, limit);
    require(wholeFrames == reference.frames);
    require(pieceFrames == reference.frames);
    require(whole.discardedCount() == reference.discarded);
    require(pieces.discardedCount() == reference.discarded);
    require(whole.isReceiving() == reference.receiving && pieces.isReceiving() == reference.receiving);
    return 0;
}
