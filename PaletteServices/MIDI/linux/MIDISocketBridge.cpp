#include "PaletteServices/MIDI/MIDISocketBridge.hpp"

#include "PaletteServices/MIDI/MIDITransportError.hpp"
#include "PaletteServices/MIDI/linux/ReceiveThread.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"
#include "PaletteServices/System/SingleInstance.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

constexpr int listenBacklog = 16;
constexpr std::size_t readChunkSize = 65536;
// After the process ran out of descriptors, accepting waits this long
// instead of spinning on a listener that stays readable.
constexpr std::chrono::seconds acceptRetryDelay{1};

struct Peer {
    explicit Peer(FileDescriptor socket) : fd(std::move(socket)) {}

    FileDescriptor fd;
    // Receive thread only.
    SysExAssembler assembler;
    std::size_t countedDiscards = 0;
    // Guarded by the bridge's mutex: bytes of whole frames not yet written,
    // from pendingOffset on.
    std::vector<std::uint8_t> pending;
    std::size_t pendingOffset = 0;
    bool broken = false;
    bool reportedSlow = false;

    std::size_t unsent() const { return pending.size() - pendingOffset; }
};

// Writes what the socket takes without blocking; a failure other than a
// full buffer marks the peer broken.
std::size_t writeSome(Peer& peer, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::send(peer.fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) peer.broken = true;
            break;
        }
    }
    return done;
}

}  // namespace

struct MIDISocketBridge::State : std::enable_shared_from_this<MIDISocketBridge::State> {
    enum class Phase { idle, open, closed };

    State(std::filesystem::path socketPath, std::size_t limit) : path(std::move(socketPath)), peerBufferLimit(limit) {}
    ~State() { removeSocketFile(); }

    void open(FrameHandler handler);
    void send(std::span<const std::uint8_t> frame);
    void close();
    void dropFromWithin();

    static void bindReplacingStaleSocket(const FileDescriptor& socket, const UnixSocketPlace& place);
    void removeSocketFile();
    void run();
    void acceptPeers(std::optional<std::chrono::steady_clock::time_point>& pausedUntil);
    void receiveFrom(Peer& peer, std::span<std::uint8_t> buffer, std::vector<MIDIFrame>& frames);
    void countDiscards(Peer& peer);

    const std::filesystem::path path;
    const std::size_t peerBufferLimit;
    const Log log{"midi"};

    // Serialises open() and close(), so a second close() returns only once
    // the first has joined the thread. The receive thread never takes it.
    std::mutex closeMutex;
    // The send lock: phase, peers and their output buffers.
    mutable std::mutex mutex;
    Phase phase = Phase::idle;
    std::vector<std::shared_ptr<Peer>> peers;

    // Set before the thread starts, released after it ended.
    FileDescriptor listener;
    FrameHandler onFrame;
    // The socket's folder, held while open: a path of any length is bound
    // through it, and the file removed from it.
    std::optional<UnixSocketPlace> place;
    std::optional<UnixSocketPlace::SocketFile> boundFile;
    ReceiveThread thread;

    std::atomic<std::uint64_t> droppedIncoming{0};
    std::atomic<std::uint64_t> droppedOutgoing{0};
};

void MIDISocketBridge::State::open(FrameHandler handler) {
    std::lock_guard closing(closeMutex);
    {
        std::lock_guard lock(mutex);
        if (phase == Phase::open) return;
        if (phase == Phase::closed) throw MIDITransportError::closed();
    }
    std::optional<UnixSocketPlace> opened;
    FileDescriptor socket;
    try {
        opened.emplace(UnixSocketPlace::open(path.string()));
        socket = UnixSocket::makeStreamSocket();
    } catch (const CLISocketError& error) {
        if (const auto* posix = error.as<CLISocketError::Posix>())
            throw MIDITransportError::posix(posix->operation, posix->errorNumber);
        throw MIDITransportError::posix("sockaddr_un",
                                        error.kind() == CLISocketError::Kind::pathTooLong ? ENAMETOOLONG : EINVAL);
    }
    bindReplacingStaleSocket(socket, *opened);
    place = std::move(opened);
    boundFile = place->socketFile();

    const auto fail = [&](const char* operation) {
        const int error = errno;
        removeSocketFile();
        throw MIDITransportError::posix(operation, error);
    };
    if (place->setFileMode(0600) < 0) fail("chmod");
    if (::listen(socket.get(), listenBacklog) < 0) fail("listen");
    const int flags = ::fcntl(socket.get(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK) < 0) fail("fcntl");

    listener = std::move(socket);
    onFrame = std::move(handler);
    {
        std::lock_guard lock(mutex);
        phase = Phase::open;
    }
    try {
        thread.start("midi-bridge", [self = shared_from_this()] { self->run(); });
    } catch (...) {
        {
            std::lock_guard lock(mutex);
            phase = Phase::idle;
        }
        listener.reset();
        onFrame = nullptr;
        removeSocketFile();
        throw;
    }
}

void MIDISocketBridge::State::bindReplacingStaleSocket(const FileDescriptor& socket, const UnixSocketPlace& place) {
    const auto& address = place.address();
    if (::bind(socket.get(), address.get(), address.length) == 0) return;
    if (errno != EADDRINUSE) throw MIDITransportError::posix("bind", errno);
    // Only ever a socket file is replaced, never anything else at the path.
    if (!place.socketFile()) throw MIDITransportError::posix("bind", EADDRINUSE);
    // Someone answering, or too busy to answer in time, holds the ports.
    if (SingleInstance::isAnotherInstanceRunning(place)) throw MIDITransportError::portsBusy();
    if (place.removeFile() < 0 && errno != ENOENT) throw MIDITransportError::posix("unlink", errno);
    if (::bind(socket.get(), address.get(), address.length) < 0) throw MIDITransportError::posix("bind", errno);
}

void MIDISocketBridge::State::removeSocketFile() {
    // A newer bridge may have replaced the file meanwhile: leave that one.
    if (place && boundFile && place->socketFile() == boundFile) place->removeFile();
    boundFile.reset();
    place.reset();
}

void MIDISocketBridge::State::send(std::span<const std::uint8_t> frame) {
    std::lock_guard lock(mutex);
    if (phase != Phase::open) throw MIDITransportError::closed();
    if (frame.empty()) return;
    bool wake = false;
    for (const auto& peer : peers) {
        if (peer->broken) continue;
        // Whole frames or nothing, so the peer's stream stays aligned.
        if (peer->unsent() + frame.size() > peerBufferLimit) {
            ++droppedOutgoing;
            if (!std::exchange(peer->reportedSlow, true)) log.error("midi peer not reading: frames dropped");
            continue;
        }
        std::size_t written = 0;
        if (peer->unsent() == 0) {
            written = writeSome(*peer, frame);
            if (peer->broken) wake = true;
            if (peer->broken || written == frame.size()) continue;
            peer->pending.clear();
            peer->pendingOffset = 0;
            wake = true;
        } else if (peer->pendingOffset >= peer->pending.size() / 2) {
            peer->pending.erase(peer->pending.begin(),
                                peer->pending.begin() + static_cast<std::ptrdiff_t>(peer->pendingOffset));
            peer->pendingOffset = 0;
        }
        peer->pending.insert(peer->pending.end(), frame.begin() + static_cast<std::ptrdiff_t>(written), frame.end());
    }
    // The receive thread now has to watch for room, or for a broken peer.
    if (wake) thread.wake();
}

void MIDISocketBridge::State::close() {
    if (thread.isCurrent()) {
        invariantFailed(log, "midi ports closed from inside their frame callback");
        return;
    }
    std::lock_guard closing(closeMutex);
    {
        std::lock_guard lock(mutex);
        const bool wasOpen = phase == Phase::open;
        phase = Phase::closed;
        if (!wasOpen) return;
    }
    thread.stop();
    std::vector<std::shared_ptr<Peer>> gone;
    {
        std::lock_guard lock(mutex);
        gone.swap(peers);
    }
    gone.clear();
    listener.reset();
    removeSocketFile();
    onFrame = nullptr;
}

void MIDISocketBridge::State::dropFromWithin() {
    log.error("midi ports dropped inside their frame callback");
    {
        std::lock_guard lock(mutex);
        phase = Phase::closed;
    }
    // The thread keeps this state alive and ends after the callback.
    thread.stopFromWithin();
}

void MIDISocketBridge::State::run() {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Peer>> polled;
    std::vector<MIDIFrame> frames;
    std::vector<std::uint8_t> buffer(readChunkSize);
    std::optional<std::chrono::steady_clock::time_point> acceptPausedUntil;
    constexpr std::size_t firstPeer = 2;

    while (!thread.stopRequested()) {
        int timeout = -1;
        if (acceptPausedUntil) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*acceptPausedUntil -
                                                                           std::chrono::steady_clock::now());
            if (left.count() <= 0)
                acceptPausedUntil.reset();
            else
                timeout = static_cast<int>(left.count());
        }
        fds.clear();
        polled.clear();
        fds.push_back({thread.wakeDescriptor(), POLLIN, 0});
        // poll() skips a negative descriptor.
        fds.push_back({acceptPausedUntil ? -1 : listener.get(), POLLIN, 0});
        {
            std::lock_guard lock(mutex);
            for (const auto& peer : peers) {
                const short events = peer->unsent() > 0 ? POLLIN | POLLOUT : POLLIN;
                fds.push_back({peer->fd.get(), events, 0});
                polled.push_back(peer);
            }
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            log.error(std::string("midi bridge stopped receiving: ") + std::strerror(errno));
            return;
        }
        if (fds[0].revents != 0) thread.clearWake();
        if (thread.stopRequested()) return;
        if (fds[1].revents & POLLIN) acceptPeers(acceptPausedUntil);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Peer& peer = *polled[i];
            const short revents = fds[firstPeer + i].revents;
            if (revents & POLLOUT) {
                std::lock_guard lock(mutex);
                peer.pendingOffset += writeSome(peer, std::span(peer.pending).subspan(peer.pendingOffset));
                if (peer.unsent() == 0) {
                    peer.pending.clear();
                    peer.pendingOffset = 0;
                }
            }
            if (revents & (POLLIN | POLLHUP | POLLERR)) receiveFrom(peer, buffer, frames);
        }
        {
            std::lock_guard lock(mutex);
            std::erase_if(peers, [](const auto& peer) { return peer->broken; });
        }
        thread.deliver(frames, onFrame, log);
    }
}

void MIDISocketBridge::State::acceptPeers(std::optional<std::chrono::steady_clock::time_point>& pausedUntil) {
    for (;;) {
        FileDescriptor socket(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!socket) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                log.error(std::string("midi bridge not accepting for a while: ") + std::strerror(errno));
                pausedUntil = std::chrono::steady_clock::now() + acceptRetryDelay;
            }
            return;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) < 0 ||
            credentials.uid != ::geteuid()) {
            log.error("midi peer refused: user " + std::to_string(credentials.uid));
            continue;
        }
        std::lock_guard lock(mutex);
        peers.push_back(std::make_shared<Peer>(std::move(socket)));
    }
}

void MIDISocketBridge::State::receiveFrom(Peer& peer, std::span<std::uint8_t> buffer, std::vector<MIDIFrame>& frames) {
    const auto n = ::read(peer.fd.get(), buffer.data(), buffer.size());
    if (n > 0) {
        for (auto& frame : peer.assembler.consume(buffer.first(static_cast<std::size_t>(n))))
            frames.push_back(std::move(frame));
        countDiscards(peer);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of stream or a broken connection: a frame under way is lost.
    peer.assembler.dropFrameInProgress();
    countDiscards(peer);
    std::lock_guard lock(mutex);
    peer.broken = true;
}

void MIDISocketBridge::State::countDiscards(Peer& peer) {
    const std::size_t discarded = peer.assembler.discardedCount();
    droppedIncoming += discarded - peer.countedDiscards;
    peer.countedDiscards = discarded;
}

MIDISocketBridge::MIDISocketBridge(std::filesystem::path socketPath, std::size_t peerBufferLimit)
    : state_(std::make_shared<State>(std::move(socketPath), peerBufferLimit)) {}

MIDISocketBridge::~MIDISocketBridge() {
    if (state_->thread.isCurrent())
        state_->dropFromWithin();
    else
        state_->close();
}

void MIDISocketBridge::open(FrameHandler onFrame) { state_->open(std::move(onFrame)); }

void MIDISocketBridge::send(std::span<const std::uint8_t> frame) { state_->send(frame); }

void MIDISocketBridge::close() { state_->close(); }

std::uint64_t MIDISocketBridge::droppedFrameCount() const { return state_->droppedIncoming; }

bool MIDISocketBridge::isReceiveThread() const { return state_->thread.isCurrent(); }

const std::filesystem::path& MIDISocketBridge::socketPath() const { return state_->path; }

std::size_t MIDISocketBridge::peerCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->peers.begin(), state_->peers.end(), [](const auto& peer) { return !peer->broken; }));
}

std::uint64_t MIDISocketBridge::droppedOutgoingFrameCount() const { return state_->droppedOutgoing; }

}  // namespace vexmoor
