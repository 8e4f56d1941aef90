#include "PaletteServices/IPC/CLIServer.hpp"

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteServices/IPC/CLIConnection.hpp"
#include "PaletteServices/IPC/CLIOutputBudget.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"
#include "PaletteServices/System/SingleInstance.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Creates the folder and its missing parents, each 0700.
void createFolder(const fs::path& folder) {
    fs::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        throw fs::filesystem_error("cannot create the socket's folder", prefix,
                                   std::error_code(errno, std::generic_category()));
    }
}

// The socket's folder, not following a link; nothing when it is missing.
FileDescriptor openFolder(const fs::path& folder) {
    FileDescriptor descriptor(::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor && errno != ENOENT) throw CLISocketError::posix("open", errno);
    return descriptor;
}

// Why a folder of this status is not served from.
std::optional<CLISocketError> folderRefusal(const struct stat& status, const fs::path& folder) {
    using Reason = CLISocketError::InsecureDirectory::Reason;
    // A link is refused even when it leads to a fit folder: where it leads
    // may change after the check.
    if (S_ISLNK(status.st_mode)) return CLISocketError::insecureDirectory(folder.string(), Reason::symbolicLink);
    if (!S_ISDIR(status.st_mode)) return CLISocketError::insecureDirectory(folder.string(), Reason::notADirectory);
    if (status.st_uid != ::geteuid()) return CLISocketError::insecureDirectory(folder.string(), Reason::otherOwner);
    return std::nullopt;
}

bool isSameUser(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) < 0) return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

int acceptNonBlocking(int listener) { return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

// In place of the hello: a failure a client can read and word for its user.
std::string refusalLine() {
    return CLILineFramer::encodeLine(
        CLIResponse::failure(0, CLIError(CLIErrorCode::tooManyConnections,
                                         L("Vexmoor is serving too many connections: try again in a moment."))));
}

}  // namespace

CLIServer::CLIServer(Executor& executor, std::string socketPath, std::string build, CLIRequestHandler handler,
                     CLIServerLimits limits)
    : executor_(executor),
      socketPath_(std::move(socketPath)),
      build_(std::move(build)),
      handler_(std::make_shared<const CLIRequestHandler>(std::move(handler))),
      limits_(limits),
      budget_(std::make_shared<CLIOutputBudget>(
          executor, limits.outputBudgetBytes,
          limits.outputBudgetBytes / std::max<std::size_t>(limits.maxConnections, 1))),
      acceptStep_(acceptNonBlocking) {}

CLIServer::~CLIServer() { stop(); }

void CLIServer::start() {
    if (running_) return;
    ignoreBrokenPipeSignal();
    // Fails for a path no address can hold, before anything is made.
    UnixSocketPlace::check(socketPath_);
    auto place = preparePlace();
    auto socket = UnixSocket::makeStreamSocket();
    bindReplacingStaleSocket(socket, place);

    try {
        if (place.setFileMode(0600) < 0) throw CLISocketError::posix("chmod", errno);
        if (::listen(socket.get(), listenBacklog) < 0) throw CLISocketError::posix("listen", errno);
        const int flags = ::fcntl(socket.get(), F_GETFL);
        if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) < 0)
            throw CLISocketError::posix("fcntl", errno);
        boundFile_ = place.socketFile();
        listener_ = std::move(socket);
        watchListener();
    } catch (...) {
        // The file was bound a moment ago: it is ours to delete.
        acceptWatch_.remove();
        listener_.reset();
        boundFile_.reset();
        place.removeFile();
        throw;
    }
    place_ = std::move(place);
    running_ = true;
}

std::optional<CLISocketError> CLIServer::refusal(std::string_view socketPath) {
    const std::string path(socketPath);
    try {
        UnixSocketPlace::check(path);
        const auto folder = fileio::folderOf(path);
        const auto descriptor = openFolder(folder);
        if (!descriptor) return std::nullopt;
        struct stat status {};
        if (::fstat(descriptor.get(), &status) < 0) return std::nullopt;
        return folderRefusal(status, folder);
    } catch (const CLISocketError& error) {
        if (error.kind() == CLISocketError::Kind::posix) return std::nullopt;
        return error;
    }
}

UnixSocketPlace CLIServer::preparePlace() const {
    const auto folder = fileio::folderOf(socketPath_);
    auto descriptor = openFolder(folder);
    if (!descriptor) {
        createFolder(folder);
        descriptor = openFolder(folder);
        if (!descriptor) throw CLISocketError::posix("open", ENOENT);
    }
    // Checked on the descriptor that the file is then bound through.
    struct stat status {};
    if (::fstat(descriptor.get(), &status) < 0) throw CLISocketError::posix("fstat", errno);
    if (const auto refused = folderRefusal(status, folder)) throw *refused;
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) < 0)
        throw CLISocketError::posix("chmod", errno);
    return UnixSocketPlace::in(std::move(descriptor), socketPath_);
}

void CLIServer::bindReplacingStaleSocket(const FileDescriptor& socket, const UnixSocketPlace& place) {
    const auto& address = place.address();
    if (::bind(socket.get(), address.get(), address.length) == 0) return;
    if (errno != EADDRINUSE) throw CLISocketError::posix("bind", errno);
    // Only a socket file is ever replaced: anything else at the path stays.
    if (!place.socketFile()) throw CLISocketError::posix("bind", EADDRINUSE);
    // A listener that is merely slow to take the probe is alive: only a
    // refused connection makes the file stale.
    if (SingleInstance::isAnotherInstanceRunning(place)) throw CLISocketError::alreadyRunning();
    if (place.removeFile() < 0 && errno != ENOENT) throw CLISocketError::posix("unlink", errno);
    if (::bind(socket.get(), address.get(), address.length) < 0) throw CLISocketError::posix("bind", errno);
}

void CLIServer::watchListener() {
    acceptWatch_ = executor_.watch(listener_.get(), FdEvent::readable, [this] { acceptPending(); });
}

void CLIServer::acceptPending() {
    while (listener_) {
        const int accepted = acceptStep_(listener_.get());
        if (accepted < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOBUFS) pauseAccepting();
            // Anything else, EAGAIN included, ends this pass; the next
            // readiness tries again.
            return;
        }
        admit(FileDescriptor(accepted));
    }
}

void CLIServer::admit(FileDescriptor socket) {
    // A peer of another user, or a descriptor that cannot be set up, is
    // closed without a word.
    if (!isSameUser(socket.get())) return;
    if (connections_.size() >= limits_.maxConnections) {
        refuse(std::move(socket));
        return;
    }
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) < 0) return;
    const int descriptorFlags = ::fcntl(socket.get(), F_GETFD);
    if (descriptorFlags >= 0) ::fcntl(socket.get(), F_SETFD, descriptorFlags | FD_CLOEXEC);

    auto connection = std::make_shared<CLIConnection>(executor_, std::move(socket), handler_, budget_,
                                                      [this](CLIConnection& closed) { connections_.erase(&closed); });
    connections_.emplace(connection.get(), connection);
    try {
        connection->start(CLIHello{.build = build_});
    } catch (const std::exception&) {
        connections_.erase(connection.get());
    }
}

void CLIServer::refuse(FileDescriptor socket) {
    // One try: an empty socket takes a short line at once, and a refused
    // peer is worth no wait. Whatever it sent stays unread.
    const std::string line = refusalLine();
    ::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    socket.reset();
    ++refused_;
    ++unloggedRefusals_;
    if (!refusalLog_.isPending()) logRefusals();
}

void CLIServer::logRefusals() {
    if (unloggedRefusals_ == 0) return;
    Log("socket").error("refused " + std::to_string(unloggedRefusals_) + " connection" +
                        (unloggedRefusals_ == 1 ? "" : "s") + " at the cap of " +
                        std::to_string(limits_.maxConnections) + " (" + std::to_string(refused_) + " in all)");
    unloggedRefusals_ = 0;
    // Refusals that follow soon are told together, one line at the end of
    // the interval.
    refusalLog_ = executor_.postAfter(refusalLogInterval, [this] { logRefusals(); });
}

void CLIServer::pauseAccepting() {
    if (!running_ || acceptPaused_) return;
    acceptPaused_ = true;
    acceptWatch_.remove();
    acceptRetry_ = executor_.postAfter(acceptRetryDelay, [this] {
        if (!running_ || !acceptPaused_) return;
        acceptPaused_ = false;
        watchListener();
    });
}

void CLIServer::stop() {
    if (!running_) return;
    running_ = false;
    acceptPaused_ = false;
    acceptRetry_.cancel();
    refusalLog_.cancel();
    if (unloggedRefusals_ > 0) {
        logRefusals();
        refusalLog_.cancel();
    }
    acceptWatch_.remove();
    listener_.reset();
    for (auto& [key, connection] : std::exchange(connections_, {})) connection->close();
    if (boundFile_ && place_ && place_->socketFile() == boundFile_) place_->removeFile();
    boundFile_.reset();
    place_.reset();
}

std::size_t CLIServer::pendingOutputBytes() const { return budget_->pendingBytes(); }

bool CLIServer::writePendingOutput(std::chrono::milliseconds limit) {
    const auto deadline = BootClock::now() + limit;
    bool written = true;
    // Copies: a connection that fails while writing leaves the table.
    std::vector<std::shared_ptr<CLIConnection>> open;
    for (const auto& [key, connection] : connections_) open.push_back(connection);
    for (const auto& connection : open) written = connection->writePending(deadline) && written;
    return written;
}

}  // namespace vexmoor
