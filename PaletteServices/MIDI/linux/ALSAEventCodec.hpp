#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vexmoor {

// Turns sequencer events back into the MIDI bytes they stand for, through
// ALSA's own parser, so the SysEx assembler sees the stream a MIDI cable
// would carry. Every event carries its full status byte (no running status).
// Not thread safe; needs no sequencer device.
class ALSAEventDecoder {
public:
    // Throws MIDITransportError coreMIDI("snd_midi_event_new", status).
    ALSAEventDecoder();

    // The bytes of one event: a SysEx piece as it came, a channel or
    // real-time message with its status; nothing for events that are not
    // MIDI (port announcements and the like). Valid until the next call.
    std::span<const std::uint8_t> decode(const snd_seq_event_t& event);

private:
    struct Free {
        void operator()(snd_midi_event_t* parser) const { snd_midi_event_free(parser); }
    };
    std::unique_ptr<snd_midi_event_t, Free> parser_;
    std::vector<std::uint8_t> buffer_;
};

namespace ALSASysEx {

// Bytes of one sequencer cell: the kernel stores an event's variable data
// in cells of the event's own size.
inline constexpr std::size_t cellSize = sizeof(snd_seq_event_t);

// The longest SysEx piece sent as one event when the client's output pool
// has `outputPoolCells` cells: at most half the pool, so a piece never
// waits for the whole pool to drain; at least one cell, at most one packet.
std::size_t pieceLength(std::size_t outputPoolCells);

// A SysEx event from `sourcePort` to its subscribers, sent at once, holding
// `piece` (which must outlive the event).
snd_seq_event_t event(std::span<const std::uint8_t> piece, int sourcePort);

}  // namespace ALSASysEx

}  // namespace vexmoor
