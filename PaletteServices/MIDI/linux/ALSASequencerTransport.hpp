#pragma once

#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/MIDI/MIDITransport.hpp"
#include "PaletteServices/MIDI/MIDITransportError.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace vexmoor {

// The app's ports on the ALSA sequencer: a client named after the ports,
// with a source (READ | SUBS_READ) that others subscribe to for the app's
// frames and a destination (WRITE | SUBS_WRITE) that they send into.
// Outgoing SysEx goes out as events of at most the output pool's size;
// incoming events are turned back into bytes for one SysEx assembler.
//
// ALSA has no settable unique ids; an exclusive lock on `lockPath`, held
// while the ports are open, says whether another copy of the app has them.
class ALSASequencerTransport final : public MIDITransport {
public:
    ALSASequencerTransport(MIDIPortConfiguration configuration, std::filesystem::path lockPath);
    ~ALSASequencerTransport() override;
    ALSASequencerTransport(const ALSASequencerTransport&) = delete;
    ALSASequencerTransport& operator=(const ALSASequencerTransport&) = delete;

    // None when the sequencer opens here, else why not (no /dev/snd/seq
    // gives coreMIDI("snd_seq_open", -2)).
    static std::optional<MIDITransportError> sequencerProblem();

    // Failing calls are reported as coreMIDI with the ALSA function's name
    // and its negative errno, or "open" and "flock" for the lock file.
    void open(FrameHandler onFrame) override;
    void send(std::span<const std::uint8_t> frame) override;
    void close() override;
    std::uint64_t droppedFrameCount() const override;
    bool isReceiveThread() const override;

    const MIDIPortConfiguration& configuration() const;
    // "client:port" of the two ports while open, as aconnect names them.
    std::optional<std::pair<int, int>> sourceAddress() const;
    std::optional<std::pair<int, int>> destinationAddress() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor
