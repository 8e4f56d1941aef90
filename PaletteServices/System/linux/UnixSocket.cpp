#include "PaletteServices/System/UnixSocket.hpp"

#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <sys/time.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vexmoor {

static_assert(sizeof(sockaddr_un::sun_path) > UnixSocket::maxPathBytes);

std::string_view UnixSocketAddress::path() const {
    const auto offset = offsetof(sockaddr_un, sun_path);
    if (length <= offset) return {};
    return {storage.sun_path, length - offset - 1};
}

UnixSocketAddress UnixSocket::address(std::string_view path) {
    if (path.empty() || path.size() > maxPathBytes) throw CLISocketError::pathTooLong(std::string(path));
    if (path.find('\0') != std::string_view::npos) throw CLISocketError::invalidPath(std::string(path));
    UnixSocketAddress address;
    address.storage.sun_family = AF_UNIX;
    std::memcpy(address.storage.sun_path, path.data(), path.size());
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return address;
}

FileDescriptor UnixSocket::makeStreamSocket() {
    ignoreBrokenPipeSignal();
    FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket) throw CLISocketError::posix("socket", errno);
    return socket;
}

void UnixSocket::connect(const FileDescriptor& socket, const UnixSocketAddress& address,
                         std::chrono::milliseconds timeout) {
    // A non-blocking connect to a Unix socket with a full backlog fails at
    // once with EAGAIN instead of going on in the background; a blocking one
    // waits for room, for as long as the send time-out allows.
    timeval previous{};
    socklen_t previousLength = sizeof previous;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &previous, &previousLength) < 0)
        throw CLISocketError::posix("getsockopt(SO_SNDTIMEO)", errno);
    const auto bounded = std::max(timeout, std::chrono::milliseconds(1));
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(bounded.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(bounded.count() % 1000 * 1000);
    if (::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0)
        throw CLISocketError::posix("setsockopt(SO_SNDTIMEO)", errno);

    int result = 0;
    int error = 0;
    const auto deadline = std::chrono::steady_clock::now() + bounded;
    for (;;) {
        result = ::connect(socket.get(), address.get(), address.length);
        error = errno;
        // Interrupted while waiting for room: nothing was connected yet.
        if (result == 0 || error != EINTR || std::chrono::steady_clock::now() >= deadline) break;
    }
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &previous, sizeof previous);
    if (result == 0) return;
    if (error == EAGAIN || error == EINPROGRESS || error == EINTR) error = ETIMEDOUT;
    throw CLISocketError::posix("connect", error);
}

}  // namespace vexmoor
