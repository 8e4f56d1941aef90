#pragma once

#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace vexmoor {

// The app's MIDI ports as a Unix-domain socket, for the host simulator and
// the tests; always there beside the sequencer's ports.
//
// The socket is "midi.sock" in the data folder ("~/.local/share/Vexmoor" or
// ".../VexmoorDev"), mode 0600. Only processes of the app's own user may
// connect (checked with SO_PEERCRED); others are closed at once. Any number
// of peers may be connected.
//
// Wire format: raw MIDI bytes both ways, no framing of our own.
// - The app writes whole SysEx frames (F0 ... F7) back to back, each to
//   every peer connected at the time, and nothing else.
// - A peer may write any MIDI bytes, in pieces of any size; each connection
//   has its own SysEx assembler, so two peers' frames never mix. Frames
//   longer than 65536 bytes and everything outside SysEx are dropped.
// - Each peer has a bounded output buffer: while a peer does not read, the
//   frames that no longer fit are dropped for it, never half of one; sends
//   to the other peers go on.
// A socket already answering at the path means another copy of the app
// holds the ports (portsBusy); a socket file nobody answers on is replaced.
class MIDISocketBridge final : public MIDITransport {
public:
    static constexpr std::string_view socketFileName = "midi.sock";
    static constexpr std::size_t defaultPeerBufferLimit = std::size_t{1} << 20;

    explicit MIDISocketBridge(std::filesystem::path socketPath,
                              std::size_t peerBufferLimit = defaultPeerBufferLimit);
    ~MIDISocketBridge() override;
    MIDISocketBridge(const MIDISocketBridge&) = delete;
    MIDISocketBridge& operator=(const MIDISocketBridge&) = delete;

    // Binds the socket and starts accepting. Failing calls are reported as
    // coreMIDI with "bind", "chmod", "listen", "fcntl", "unlink" and the
    // like. A path of any length is bound (UnixSocketPlace); a file name no
    // address holds fails as "sockaddr_un" with -ENAMETOOLONG.
    void open(FrameHandler onFrame) override;
    void send(std::span<const std::uint8_t> frame) override;
    // Also removes the socket file, when it is still the one this bridge
    // bound.
    void close() override;
    std::uint64_t droppedFrameCount() const override;
    bool isReceiveThread() const override;

    const std::filesystem::path& socketPath() const;
    // Peers connected and accepted right now.
    std::size_t peerCount() const;
    // Outgoing frames a peer missed because it did not read.
    std::uint64_t droppedOutgoingFrameCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vexmoor
