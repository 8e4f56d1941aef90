#include "MIDITestSupport.hpp"

#include "PaletteServices/System/UnixSocket.hpp"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <stdexcept>

namespace vexmoor::test {

MIDITransport::FrameHandler FrameCollector::handler() {
    return [this](MIDIFrame frame) {
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
        arrived_.notify_all();
    };
}

std::vector<Bytes> FrameCollector::waitFor(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
    return frames_;
}

std::vector<Bytes> FrameCollector::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

BridgePeer::BridgePeer(const std::filesystem::path& socketPath) : fd_(UnixSocket::makeStreamSocket()) {
    UnixSocket::connect(fd_, socketPath.string(), 5s);
}

void BridgePeer::write(std::span<const std::uint8_t> bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::send(fd_.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("peer write failed");
        done += static_cast<std::size_t>(n);
    }
}

Bytes BridgePeer::read(std::size_t count, std::chrono::milliseconds timeout) const {
    Bytes bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{fd_.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
        std::uint8_t buffer[65536];
        const auto n = ::read(fd_.get(), buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

bool BridgePeer::waitForEnd(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{fd_.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
        std::uint8_t buffer[4096];
        const auto n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
    }
}

Bytes sysex(std::size_t length, std::uint8_t seed) {
    Bytes frame(length);
    for (std::size_t i = 0; i < length; ++i) frame[i] = static_cast<std::uint8_t>((seed + i) & 0x7F);
    frame.front() = 0xF0;
    frame.back() = 0xF7;
    return frame;
}

}  // namespace vexmoor::test
