#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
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

// A socket file's place as bind() and connect() take it, whatever the
// length of its path. A path the address holds is used as it is. A longer
// one is reached through its folder, held open (O_PATH) while the place
// lives, as "/proc/self/fd/N/<name>": Linux resolves that to the same
// file, so only the file's name has to fit. The file's status, mode and
// removal go through the folder too, at any length.
class UnixSocketPlace {
public:
    // Throws what no folder can mend, before anything is opened:
    // pathTooLong for an empty path, or for a path longer than the address
    // holds whose name would not fit after any folder's descriptor (more
    // than 78 bytes); invalidPath for a NUL byte or a path ending in "/".
    static void check(std::string_view path);
    // The place of `path`, its folder opened by path (links followed).
    // Throws as check(), then posix("open", errno) when the folder cannot
    // be opened.
    static UnixSocketPlace open(std::string_view path);
    // The file `path` names, in `folder` already open on its folder (the
    // server opens it without following a link, to check it first).
    static UnixSocketPlace in(FileDescriptor folder, std::string_view path);

    const UnixSocketAddress& address() const { return address_; }
    // The file's name in the folder.
    const std::string& name() const { return name_; }
    // Whether the address goes through the folder's descriptor.
    bool isThroughFolder() const { return address_.path() != path_; }

    // A socket file as it was bound: one put there later by someone else
    // is not ours to delete.
    struct SocketFile {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const SocketFile&, const SocketFile&) = default;
    };
    // The socket file at the place now, not following a link; none when
    // nothing, or something other than a socket, is there.
    std::optional<SocketFile> socketFile() const;
    // As unlink(2) and chmod(2) of the file: -1 with errno on failure.
    int removeFile() const;
    int setFileMode(mode_t mode) const;

private:
    UnixSocketPlace(FileDescriptor folder, std::string path, std::string name);

    FileDescriptor folder_;
    std::string path_;
    std::string name_;
    UnixSocketAddress address_;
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
// The same for the socket file at `path`, whatever its length (see
// UnixSocketPlace). A folder that cannot be opened fails as connect()
// itself would there: posix(operation: "connect", errno: ENOENT) when it
// is missing.
void connect(const FileDescriptor& socket, std::string_view path, std::chrono::milliseconds timeout);

}  // namespace UnixSocket

}  // namespace vexmoor
