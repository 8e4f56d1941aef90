#include "PaletteServices/System/UnixSocket.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vexmoor {

static_assert(sizeof(sockaddr_un::sun_path) > UnixSocket::maxPathBytes);

namespace {

constexpr std::string_view throughFolderPrefix = "/proc/self/fd/";
// The most digits a descriptor number takes.
constexpr std::size_t descriptorDigits = 10;

std::string fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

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

UnixSocketPlace::UnixSocketPlace(FileDescriptor folder, std::string path, std::string name)
    : folder_(std::move(folder)), path_(std::move(path)), name_(std::move(name)) {
    if (path_.size() <= UnixSocket::maxPathBytes) {
        address_ = UnixSocket::address(path_);
        return;
    }
    address_ = UnixSocket::address(std::string(throughFolderPrefix) + std::to_string(folder_.get()) + "/" + name_);
}

UnixSocketPlace UnixSocketPlace::open(std::string_view path) {
    check(path);
    FileDescriptor descriptor(::open(fileio::folderOf(std::string(path)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor) throw CLISocketError::posix("open", errno);
    return in(std::move(descriptor), path);
}

void UnixSocketPlace::check(std::string_view path) {
    if (path.empty()) throw CLISocketError::pathTooLong(std::string(path));
    if (path.find('\0') != std::string_view::npos || path.back() == '/')
        throw CLISocketError::invalidPath(std::string(path));
    if (path.size() <= UnixSocket::maxPathBytes) return;
    if (throughFolderPrefix.size() + descriptorDigits + 1 + fileName(path).size() > UnixSocket::maxPathBytes)
        throw CLISocketError::pathTooLong(std::string(path));
}

UnixSocketPlace UnixSocketPlace::in(FileDescriptor folder, std::string_view path) {
    check(path);
    return UnixSocketPlace(std::move(folder), std::string(path), fileName(path));
}

std::optional<UnixSocketPlace::SocketFile> UnixSocketPlace::socketFile() const {
    struct stat status {};
    if (::fstatat(folder_.get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) < 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return SocketFile{.device = status.st_dev, .inode = status.st_ino};
}

int UnixSocketPlace::removeFile() const { return ::unlinkat(folder_.get(), name_.c_str(), 0); }

int UnixSocketPlace::setFileMode(mode_t mode) const { return ::fchmodat(folder_.get(), name_.c_str(), mode, 0); }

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

void UnixSocket::connect(const FileDescriptor& socket, std::string_view path, std::chrono::milliseconds timeout) {
    // Most paths fit: no folder to open for them.
    UnixSocketPlace::check(path);
    if (path.size() <= maxPathBytes) {
        connect(socket, address(path), timeout);
        return;
    }
    std::optional<UnixSocketPlace> place;
    try {
        place.emplace(UnixSocketPlace::open(path));
    } catch (const CLISocketError& error) {
        const auto* posix = error.as<CLISocketError::Posix>();
        if (!posix) throw;
        throw CLISocketError::posix("connect", posix->errorNumber);
    }
    connect(socket, place->address(), timeout);
}

}  // namespace vexmoor
