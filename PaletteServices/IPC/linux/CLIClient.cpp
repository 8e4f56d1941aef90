/*
 * A blocking client for the app's control socket. connectTo checks the place, connects within the
 * timeout, rejects a server of another user and bounds writes with a send time-out. The
 * constructor then reads the hello, or the refusal sent in its place, before anything else. call
 * sends one request line and reads until the response with that id, handing matching stream events
 * to a callback. LineReader waits with poll against an optional deadline and splits bytes into
 * lines through the framer, keeping extra lines for later calls.
 */
#include "PaletteServices/IPC/CLIClient.hpp"

#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>

namespace vexmoor {
namespace {

using std::chrono::milliseconds;

// Size of the stack buffer each recv fills; one read may yield several lines or only part of one.
constexpr std::size_t readChunkBytes = 16384;
// The most of a garbage line an error quotes.
constexpr std::size_t quotedLineBytes = 200;

// Rounded up and clamped at zero: 0.3 ms allows 1 ms, not 0, and a negative timeout allows 0.
milliseconds connectBound(CLIClient::Duration timeout) {
    return std::max(std::chrono::ceil<milliseconds>(timeout), milliseconds(0));
}

FileDescriptor connectTo(std::string_view socketPath, CLIClient::Duration timeout) {
    ignoreBrokenPipeSignal();
    FileDescriptor socket;
    try {
        UnixSocketPlace::check(socketPath);
        socket = UnixSocket::makeStreamSocket();
    } catch (const CLISocketError& error) {
        throw CLIClientError::socket(error);
    }
    try {
        UnixSocket::connect(socket, socketPath, connectBound(timeout));
    } catch (const CLISocketError& error) {
        const auto* posix = error.as<CLISocketError::Posix>();
        if (posix && posix->operation == "connect") {
            // Nobody listening on the file, or no file at all: both read as the app not running.
            if (posix->errorNumber == ECONNREFUSED || posix->errorNumber == ENOENT)
                throw CLIClientError::appNotRunning();
            // The listener is there but its queue stayed full.
            if (posix->errorNumber == ETIMEDOUT) throw CLIClientError::timeout();
        }
        throw CLIClientError::socket(error);
    }

    // Whoever can bind the path could pose as the app: only a server of
    // this user is believed.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) < 0)
        throw CLIClientError::socket(CLISocketError::posix("getsockopt", errno));
    if (credentials.uid != ::geteuid()) throw CLIClientError::socket(CLISocketError::foreignPeer(credentials.uid));

    const auto seconds = CLIClient::sendTimeout(timeout);
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(seconds.count());
    // Without it a write to a server that stopped reading blocks forever; a
    // failure leaves the writes unbounded, as they would be anyway.
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return socket;
}

}  // namespace

// Below 2 s, negative timeouts included, this gives 1 s, so the send time-out is never 0, which
// SO_SNDTIMEO takes as no limit; from 2 s on it is floored to whole seconds, so 3.9 s gives 3 s.
std::chrono::seconds CLIClient::sendTimeout(Duration timeout) {
    if (timeout < std::chrono::seconds(2)) return std::chrono::seconds(1);
    return std::chrono::floor<std::chrono::seconds>(timeout);
}

CLIClient::CLIClient(std::string_view socketPath, Duration timeout)
    : fd_(connectTo(socketPath, timeout)), reader_(fd_.get()) {
    // A failure here closes the socket with the half-made client.
    auto first = reader_.nextMessage(BootClock::now() + timeout);
    const auto* hello = std::get_if<CLIHello>(&first.value);
    if (!hello) {
        // A server that cannot take the connection says why in place of
        // the hello; older clients read it as no hello, still a failure.
        const auto* response = std::get_if<CLIResponse>(&first.value);
        if (response && response->error()) throw CLIClientError::refused(*response->error());
        throw CLIClientError::invalidMessage("Expected a hello line");
    }
    hello_ = *hello;
}

void CLIClient::send(const CLIRequest& request) {
    if (closed_) throw CLIClientError::disconnected();
    std::string line;
    try {
        line = CLILineFramer::encodeLine(request);
    } catch (const std::exception&) {
        throw CLIClientError::invalidMessage("Request does not fit in one protocol line");
    }
    std::size_t sent = 0;
    // send may take part of the line; the loop goes on from `sent`, e.g. 10 of 25 bytes, then the
    // other 15.
    while (sent < line.size()) {
        // MSG_NOSIGNAL makes a server that closed show up as EPIPE here instead of a SIGPIPE.
        const ssize_t written = ::send(fd_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (written >= 0) {
            sent += static_cast<std::size_t>(written);
            continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EPIPE || error == ECONNRESET) throw CLIClientError::disconnected();
        // What the send time-out gives when the server takes nothing.
        if (error == EAGAIN || error == EWOULDBLOCK) throw CLIClientError::timeout();
        throw CLIClientError::socket(CLISocketError::posix("write", error));
    }
}

CLIServerMessage CLIClient::receive(Deadline deadline) {
    if (closed_) throw CLIClientError::disconnected();
    return reader_.nextMessage(deadline);
}

CLIResponse CLIClient::call(const CLIRequest& request, std::optional<Duration> timeout, bool untilFirstEvent,
                            const EventHandler& onEvent) {
    Deadline deadline;
    // Without a timeout the deadline stays empty and the reads wait without limit.
    if (timeout) deadline = BootClock::now() + *timeout;
    send(request);
    while (!closed_) {
        auto message = reader_.nextMessage(deadline);
        // Any other kind of message, or one for another id, is read and dropped.
        if (auto* response = std::get_if<CLIResponse>(&message.value); response && response->id == request.id)
            return std::move(*response);
        if (const auto* event = std::get_if<CLIStreamEvent>(&message.value); event && event->id == request.id) {
            // From the first event on, the timeout no longer applies: it bounds only the wait for
            // the stream to start or for an answer.
            if (untilFirstEvent) deadline.reset();
            if (onEvent) onEvent(event->event);
        }
    }
    // onEvent closed the client.
    throw CLIClientError::disconnected();
}

void CLIClient::close() {
    if (closed_) return;
    closed_ = true;
    fd_.reset();
}

// Any socket error, from making the socket or from connecting, counts as not accepting.
bool CLIClient::isServerAccepting(std::string_view path) {
    try {
        const auto socket = UnixSocket::makeStreamSocket();
        // "Right now": a listener whose queue is full does not count.
        UnixSocket::connect(socket, path, milliseconds(0));
        return true;
    } catch (const CLISocketError&) {
        return false;
    }
}

std::string CLIClient::LineReader::nextLine(Deadline deadline) {
    char buffer[readChunkBytes];
    // Lines left over from an earlier read are handed out first, with no waiting.
    while (pendingLines_.empty()) {
        waitReadable(deadline);
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        // Zero bytes is end of file: the server closed its side.
        if (count == 0) throw CLIClientError::disconnected();
        if (count < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
            if (error == ECONNRESET) throw CLIClientError::disconnected();
            throw CLIClientError::socket(CLISocketError::posix("read", error));
        }
        try {
            for (auto& line : framer_.push(std::string_view(buffer, static_cast<std::size_t>(count))))
                pendingLines_.push_back(std::move(line));
        } catch (const CLIFramingError& error) {
            throw CLIClientError::invalidMessage("Line longer than " + std::to_string(error.limit()) + " bytes");
        }
    }
    auto line = std::move(pendingLines_.front());
    pendingLines_.pop_front();
    return line;
}

CLIServerMessage CLIClient::LineReader::nextMessage(Deadline deadline) {
    const auto line = nextLine(deadline);
    try {
        return CLILineFramer::decodeLine<CLIServerMessage>(line);
    } catch (const std::exception&) {
        // The error quotes at most the first quotedLineBytes bytes of the line, passed through
        // unicode::validUTF8.
        throw CLIClientError::invalidMessage(unicode::validUTF8(std::string_view(line).substr(0, quotedLineBytes)));
    }
}

void CLIClient::LineReader::waitReadable(Deadline deadline) const {
    for (;;) {
        // -1 makes poll wait without limit, used when there is no deadline.
        int waitMilliseconds = -1;
        if (deadline) {
            const auto left = *deadline - BootClock::now();
            if (left <= BootClock::duration::zero()) throw CLIClientError::timeout();
            // Rounded up: the wait never ends before the deadline.
            const auto whole = std::chrono::duration_cast<milliseconds>(left).count() + 1;
            // poll takes an int: a deadline further off than INT_MAX ms waits only that long, and
            // if nothing came, reports a timeout.
            waitMilliseconds = static_cast<int>(std::min<std::int64_t>(whole, INT_MAX));
        }
        pollfd entry{.fd = fd_, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&entry, 1, waitMilliseconds);
        if (ready > 0) return;
        if (ready == 0) throw CLIClientError::timeout();
        // An interrupted poll loops again, recomputing what is left of the deadline.
        if (errno != EINTR) throw CLIClientError::socket(CLISocketError::posix("poll", errno));
    }
}

}  // namespace vexmoor
