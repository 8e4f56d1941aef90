#include "PaletteServices/MIDI/linux/ALSAEventCodec.hpp"

#include "PaletteServices/MIDI/MIDIPacketLists.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"

#include <algorithm>

namespace vexmoor {
namespace {
// Enough for any message but SysEx, whose pieces size the buffer themselves.
constexpr std::size_t shortMessageBytes = 16;
}  // namespace

ALSAEventDecoder::ALSAEventDecoder() : buffer_(shortMessageBytes) {
    snd_midi_event_t* parser = nullptr;
    // The size is the encoder's buffer, unused here.
    if (const int status = snd_midi_event_new(shortMessageBytes, &parser); status < 0)
        throw MIDITransportError::coreMIDI("snd_midi_event_new", status);
    parser_.reset(parser);
    snd_midi_event_no_status(parser, 1);
}

std::span<const std::uint8_t> ALSAEventDecoder::decode(const snd_seq_event_t& event) {
    if (event.type == SND_SEQ_EVENT_SYSEX && snd_seq_ev_is_variable(&event))
        buffer_.resize(std::max<std::size_t>(event.data.ext.len, shortMessageBytes));
    const long count = snd_midi_event_decode(parser_.get(), buffer_.data(), static_cast<long>(buffer_.size()), &event);
    if (count <= 0) return {};
    return std::span(buffer_).first(static_cast<std::size_t>(count));
}

std::size_t ALSASysEx::pieceLength(std::size_t outputPoolCells) {
    // An event takes one cell plus the cells of its data.
    const std::size_t dataCells = outputPoolCells / 2 > 1 ? outputPoolCells / 2 - 1 : 1;
    return std::min(dataCells * cellSize, MIDIPacketLists::maximumChunkLength);
}

snd_seq_event_t ALSASysEx::event(std::span<const std::uint8_t> piece, int sourcePort) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, static_cast<unsigned char>(sourcePort));
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    // The sequencer only reads the data; its record has no const pointer.
    snd_seq_ev_set_sysex(&event, static_cast<unsigned int>(piece.size()),
                         const_cast<std::uint8_t*>(piece.data()));
    return event;
}

}  // namespace vexmoor
