#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/MIDI/MIDITransport.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace vexmoor::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Collects the frames a transport delivers, from whatever thread.
class FrameCollector {
public:
    MIDITransport::FrameHandler handler();
    // Waits until at least `count` frames came; gives all of them so far.
    std::vector<Bytes> waitFor(std::size_t count, std::chrono::milliseconds timeout = 10s);
    std::vector<Bytes> frames() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Bytes> frames_;
};

// A process on the other end of the bridge socket, with blocking calls
// that give up after a time-out instead of hanging the test.
class BridgePeer {
public:
    explicit BridgePeer(const std::filesystem::path& socketPath);

    void write(std::span<const std::uint8_t> bytes) const;
    // Exactly `count` bytes, or what came before the time-out or the end.
    Bytes read(std::size_t count, std::chrono::milliseconds timeout = 10s) const;
    // True when the bridge closed the connection within the time-out.
    bool waitForEnd(std::chrono::milliseconds timeout = 10s) const;
    void close() { fd_.reset(); }

private:
    FileDescriptor fd_;
};

// F0 <payload of `length` - 2 bytes, from `seed`> F7.
Bytes sysex(std::size_t length, std::uint8_t seed = 0);

}  // namespace vexmoor::test
