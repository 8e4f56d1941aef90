#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <chrono>
#include <cstddef>
#include <string_view>

namespace vexmoor {

// A Unix-domain socket address with its exact length: the path's bytes and
// one terminating zero, the rest of the record zero.
struct UnixSocketAddress {
    sockaddr_un storage{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    std::string_view path() const;
};

// The socket calls every user of the control socket makes the same way.
// Stateless; any thread. Failures throw CLISocketError.
namespace UnixSocket {

// The most path bytes an address takes: 103 and a zero fill the 104-byte
// path field of the platforms we follow, so a path that works on one works
// on all.
inline constexpr std::size_t maxPathBytes = 103;

// The address for `path`, measured in UTF-8 bytes. An empty path or one of
// more than 103 bytes throws pathTooLong; a NUL byte anywhere throws
// invalidPath.
UnixSocketAddress address(std::string_view path);

// A new stream socket, close-on-exec. SIGPIPE is ignored for the process
// from here on, so a write to a peer that has gone fails with EPIPE.
// Throws posix(operation: "socket", errno:).
FileDescriptor makeStreamSocket();

// Connects within `timeout`: a listener whose backlog is full makes the
// caller wait at most that long. Throws posix(operation: "connect",
// errno:), with ETIMEDOUT when the listener did not take the connection in
// time; ECONNREFUSED or ENOENT mean nobody listens there.
void connect(const FileDescriptor& socket, const UnixSocketAddress& address, std::chrono::milliseconds timeout);

}  // namespace UnixSocket

}  // namespace vexmoor
