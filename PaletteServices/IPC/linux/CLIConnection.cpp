#include "PaletteServices/IPC/CLIConnection.hpp"

#include "PaletteCore/Async/Spawn.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace vexmoor {
namespace {

// Lines handed to the kernel in one write.
constexpr std::size_t maxLinesPerWrite = 64;

// The id of a line that is no request: its "id" when that reads as an
// integer, else 0.
std::int64_t probedID(std::string_view line) {
    try {
        const Json json = parseJSONText(line);
        if (!json.is_object()) return 0;
        return JSONObjectReader(json).optional<std::int64_t>("id").value_or(0);
    } catch (const std::exception&) {
        return 0;
    }
}

// What a failed handler tells its client.
CLIError responseError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const CLIError& error) {
        return error;
    } catch (const PaletteError& error) {
        return CLIError(error.code());
    } catch (const TaskCancelled&) {
        return CLIError(PaletteErrorCode::cancelled);
    } catch (const std::exception& error) {
        return CLIError(CLIErrorCode::internalError, error.what());
    } catch (...) {
        return CLIError(CLIErrorCode::internalError, "unknown error");
    }
}

// The line, or none when the value has no JSON form or no line holds it.
template <class T>
std::optional<std::string> encodedLine(const T& value) {
    try {
        return CLILineFramer::encodeLine(value);
    } catch (const CLIFramingError&) {
    } catch (const EncodingError&) {
    }
    return std::nullopt;
}

}  // namespace

CLIConnection::CLIConnection(Executor& executor, FileDescriptor fd, std::shared_ptr<const CLIRequestHandler> handler,
                             std::shared_ptr<CLIOutputBudget> budget, CloseHandler onClose)
    : executor_(executor),
      fd_(std::move(fd)),
      handler_(std::move(handler)),
      budget_(std::move(budget)),
      onClose_(std::move(onClose)) {}

CLIConnection::~CLIConnection() {
    for (auto& [key, task] : tasks_) task.stop.request_stop();
    if (open_) {
        budget_->release(outputBytes_);
        budget_->forget(this);
    }
}

void CLIConnection::start(const CLIHello& hello) {
    updateReading();
    if (auto line = encodedLine(hello)) enqueue(std::move(*line));
}

void CLIConnection::updateReading() {
    const bool wanted = open_ && !inputEnded_ && (failing_ || waitingLines_.empty());
    if (wanted == readWatch_.isActive()) return;
    if (!wanted) {
        readWatch_.remove();
        return;
    }
    readWatch_ = executor_.watch(fd_.get(), FdEvent::readable, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->readAvailable();
    });
}

void CLIConnection::readAvailable() {
    if (!open_ || inputEnded_) return;
    if (failing_) {
        discardInput();
        return;
    }
    char buffer[readChunkBytes];
    const ssize_t count = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (count == 0) {
        endInput();
        return;
    }
    if (count < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close();
        return;
    }
    std::vector<std::string> lines;
    try {
        lines = framer_.push(std::string_view(buffer, static_cast<std::size_t>(count)));
    } catch (const CLIFramingError& error) {
        failThenClose(CLIResponse::failure(0, CLIError::requestTooLong(error.limit())));
        return;
    }
    for (auto& line : lines) waitingLines_.push_back(std::move(line));
    // The first starts at once, unless one is already due in the next turn.
    if (lineScheduled_)
        updateReading();
    else
        startLine();
}

void CLIConnection::endInput() {
    if (peerHasGone()) {
        // Nobody is left to read the answers: the requests are cancelled.
        close();
        return;
    }
    inputEnded_ = true;
    if (auto last = framer_.takeUnfinishedLine()) waitingLines_.push_back(std::move(*last));
    if (lineScheduled_)
        updateReading();
    else
        startLine();
}

bool CLIConnection::peerHasGone() const {
    // A client that only shut its writing side leaves the socket readable at
    // its end of file; one that closed also hangs it up, or left an error.
    pollfd entry{.fd = fd_.get(), .events = 0, .revents = 0};
    if (::poll(&entry, 1, 0) < 0) return true;
    return (entry.revents & (POLLHUP | POLLERR)) != 0;
}

void CLIConnection::closeIfAnswered() {
    if (open_ && inputEnded_ && !failing_ && waitingLines_.empty() && !lineScheduled_ && tasks_.empty() &&
        output_.empty())
        close();
}

void CLIConnection::handleWaitingLines() {
    // One line per turn of the loop: a client that pipelines many requests
    // starts one in each turn, like every other connection, and the loop
    // serves the rest of the app in between.
    if (open_ && !lineScheduled_ && !waitingLines_.empty()) {
        if (mayStartLine()) {
            lineScheduled_ = true;
            executor_.post([weak = weak_from_this()] {
                const auto self = weak.lock();
                if (!self) return;
                self->lineScheduled_ = false;
                self->startLine();
            });
        } else if (!budget_->allowsStart(outputBytes_, tasks_.size())) {
            // Draining its own output, or finishing its request, also lets
            // it go on: both come back here.
            budget_->wakeWhenRoom(this, [weak = weak_from_this()] {
                if (const auto self = weak.lock()) self->handleWaitingLines();
            });
        }
    }
    updateReading();
    closeIfAnswered();
}

bool CLIConnection::mayStartLine() const {
    return tasks_.size() < maxRequestsInFlight &&
           std::none_of(tasks_.begin(), tasks_.end(), [](const auto& task) { return task.second.sink.keepsOrder(); }) &&
           budget_->allowsStart(outputBytes_, tasks_.size());
}

void CLIConnection::startLine() {
    if (open_ && !waitingLines_.empty() && mayStartLine()) {
        const std::string line = std::move(waitingLines_.front());
        waitingLines_.pop_front();
        handle(line);
    }
    handleWaitingLines();
}

void CLIConnection::handle(const std::string& line) {
    CLIRequest request;
    try {
        request = CLILineFramer::decodeLine<CLIRequest>(line);
    } catch (const std::exception&) {
        send(CLIResponse::failure(probedID(line), CLIError::malformedRequest()));
        return;
    }
    if (request.v != CLIProtocol::messageVersion) {
        send(CLIResponse::failure(request.id, CLIError::unsupportedVersion(request.v)));
        return;
    }
    const auto key = nextTaskKey_++;
    CLIEventSink sink(request.id, weak_from_this());
    auto stop = tasks_.emplace(key, RequestTask{.stop = std::stop_source(), .sink = sink}).first->second.stop.get_token();
    spawn(executor_, runRequest(weak_from_this(), key, handler_, std::move(request), std::move(sink)), std::move(stop));
}

Task<void> CLIConnection::runRequest(std::weak_ptr<CLIConnection> connection, std::uint64_t key,
                                     std::shared_ptr<const CLIRequestHandler> handler, CLIRequest request,
                                     CLIEventSink sink) {
    const auto id = request.id;
    const CLIEventSink kept = sink;
    std::optional<CLIResponse> response;
    try {
        JSONValue result = co_await (*handler)(std::move(request), std::move(sink));
        response = CLIResponse::success(id, std::move(result));
    } catch (...) {
        response = CLIResponse::failure(id, responseError(std::current_exception()));
    }
    if (const auto self = connection.lock()) self->finish(key, *response);
    kept.answered();
}

void CLIConnection::finish(std::uint64_t key, const CLIResponse& response) {
    // A closed connection cancelled and forgot its tasks: a late answer is
    // dropped.
    if (!open_ || tasks_.erase(key) == 0) return;
    send(response);
    handleWaitingLines();
}

void CLIConnection::send(const CLIResponse& response) {
    if (!open_) return;
    auto line = encodedLine(response);
    if (!line)
        line = encodedLine(CLIResponse::failure(response.id, CLIError::resultTooLarge(CLILineFramer::maxLineLength)));
    if (line) enqueue(std::move(*line));
}

bool CLIConnection::sendEvent(std::int64_t requestID, const JSONValue& event) {
    if (!open_ || failing_) return false;
    // Requests already running go on sending after the budget is spent: a
    // client that then lets more than its share wait unread is cut off,
    // not held for.
    if (budget_->isExceeded() && outputBytes_ >= budget_->shareBytes()) {
        close();
        return false;
    }
    const auto line = encodedLine(CLIStreamEvent{.id = requestID, .event = event});
    if (!line) return false;
    enqueue(*line);
    return open_;
}

void CLIConnection::enqueue(std::string line) {
    if (!open_) return;
    const bool waiting = writeWatch_.isActive();
    outputBytes_ += line.size();
    budget_->add(line.size());
    output_.push_back(std::move(line));
    if (outputBytes_ > maxPendingOutputBytes) {
        close();
        return;
    }
    // While waiting for room, the write watch flushes.
    if (!waiting) flush();
    // A line that waits keeps only its own bytes: the encoder leaves up to
    // as much again spare, which would double what a slow reader costs.
    if (open_ && !output_.empty()) output_.back().shrink_to_fit();
}

void CLIConnection::flush() {
    bool drained = false;
    while (open_) {
        if (output_.empty()) {
            writeWatch_.remove();
            if (failing_) {
                endWriting();
                return;
            }
            break;
        }
        iovec parts[maxLinesPerWrite];
        std::size_t count = 0;
        for (auto line = output_.begin(); line != output_.end() && count < maxLinesPerWrite; ++line, ++count) {
            const std::size_t skip = count == 0 ? outputOffset_ : 0;
            parts[count] = iovec{.iov_base = line->data() + skip, .iov_len = line->size() - skip};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        const ssize_t written = ::sendmsg(fd_.get(), &message, MSG_NOSIGNAL);
        if (written > 0) {
            dropWritten(static_cast<std::size_t>(written));
            drained = true;
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!writeWatch_.isActive())
                writeWatch_ = executor_.watch(fd_.get(), FdEvent::writable, [weak = weak_from_this()] {
                    if (const auto self = weak.lock()) self->flush();
                });
            break;
        }
        close();
        return;
    }
    // Less held may be little enough to go on past the output budget.
    if (drained) handleWaitingLines();
}

bool CLIConnection::writePending(BootClock::time_point deadline) {
    for (;;) {
        flush();
        if (!open_ || output_.empty()) return output_.empty();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - BootClock::now());
        if (left.count() <= 0) return false;
        pollfd writable{.fd = fd_.get(), .events = POLLOUT, .revents = 0};
        if (::poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
}

void CLIConnection::dropWritten(std::size_t bytes) {
    outputBytes_ -= bytes;
    budget_->release(bytes);
    while (bytes > 0) {
        const std::size_t left = output_.front().size() - outputOffset_;
        const std::size_t taken = std::min(bytes, left);
        bytes -= taken;
        outputOffset_ += taken;
        if (outputOffset_ == output_.front().size()) {
            output_.pop_front();
            outputOffset_ = 0;
        }
    }
}

void CLIConnection::failThenClose(const CLIResponse& failure) {
    failing_ = true;
    waitingLines_.clear();
    // Their answers could not follow the failure.
    for (auto& [key, task] : std::exchange(tasks_, {})) task.stop.request_stop();
    discardLimit_ = executor_.postAfter(discardTimeLimit, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->close();
    });
    send(failure);
    updateReading();
    flush();
}

void CLIConnection::discardInput() {
    // A few chunks per turn: dropping costs little, but the loop serves
    // everyone else in between all the same.
    constexpr int readsPerTurn = 4;
    char buffer[readChunkBytes];
    for (int i = 0; i < readsPerTurn && open_; ++i) {
        const ssize_t count = ::recv(fd_.get(), buffer, sizeof buffer, 0);
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) close();
            return;
        }
        if (count == 0) {
            // The client still reads what is left to write, unless it closed.
            if (writingEnded_ || peerHasGone()) {
                close();
                return;
            }
            inputEnded_ = true;
            updateReading();
            return;
        }
        discardedBytes_ += static_cast<std::size_t>(count);
        if (discardedBytes_ > maxDiscardedBytes) {
            close();
            return;
        }
    }
}

void CLIConnection::endWriting() {
    if (inputEnded_) {
        close();
        return;
    }
    if (writingEnded_) return;
    writingEnded_ = true;
    // Closing now, over input not read, would reset the connection and could
    // cost the client the failure: its input is dropped until it ends.
    if (::shutdown(fd_.get(), SHUT_WR) < 0) close();
}

void CLIConnection::close() {
    if (!open_) return;
    open_ = false;
    discardLimit_.cancel();
    for (auto& [key, task] : std::exchange(tasks_, {})) task.stop.request_stop();
    waitingLines_.clear();
    output_.clear();
    outputOffset_ = 0;
    budget_->release(std::exchange(outputBytes_, 0));
    budget_->forget(this);
    // Watches go before the descriptor they watch.
    readWatch_.remove();
    writeWatch_.remove();
    fd_.reset();
    if (auto onClose = std::exchange(onClose_, nullptr)) onClose(*this);
}

}  // namespace vexmoor
