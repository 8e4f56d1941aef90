#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/Engine/ScriptTransport.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vexmoor {

// The engine's MIDI ports: a new MIDITransport for every opening, whose
// frames cross from its receive thread to the main thread through one
// bounded hand-off.
//
// Any local process of the user can write to the ports, so the hand-off
// holds at most `Limits` of frames the main thread has not taken yet;
// what does not fit is dropped and counted, and each burst of drops is
// logged once, with its count, when it is over. Every frame carries the
// generation of the opening that received it: none received before a
// close() or a reopening is delivered after it.
class MIDIScriptTransport final : public ScriptTransport {
public:
    using PortsFactory = std::function<std::unique_ptr<MIDITransport>()>;

    // Far more than any reply needs while the main thread is busy: a long
    // plug-in list arrives as tens of thousands of 244-byte frames.
    struct Limits {
        std::size_t maxPendingFrames = 65536;
        std::size_t maxPendingBytes = std::size_t{32} << 20;
    };

    // `main` runs the frame handler and outlives the transport.
    MIDIScriptTransport(Executor& main, PortsFactory makePorts, Limits limits);
    MIDIScriptTransport(Executor& main, PortsFactory makePorts) : MIDIScriptTransport(main, std::move(makePorts), {}) {}
    ~MIDIScriptTransport() override;
    MIDIScriptTransport(const MIDIScriptTransport&) = delete;
    MIDIScriptTransport& operator=(const MIDIScriptTransport&) = delete;

    // The variant's ports: the socket bridge in the data folder, and the
    // sequencer's where there is one.
    static PortsFactory productionPorts(MIDIPortConfiguration configuration, AppPaths paths);

    void open(FrameHandler onFrame) override;
    void send(std::span<const std::uint8_t> frame) override;
    void close() override;

    bool isOpen() const { return ports_ != nullptr; }
    // Frames received and not yet handed to the main thread. Any thread.
    std::size_t pendingFrameCount() const;
    // Frames dropped because the hand-off was full, since construction.
    // Any thread.
    std::uint64_t droppedFrameCount() const;

private:
    struct Handoff;

    std::shared_ptr<Handoff> handoff_;
    PortsFactory makePorts_;
    std::unique_ptr<MIDITransport> ports_;
};

}  // namespace vexmoor
