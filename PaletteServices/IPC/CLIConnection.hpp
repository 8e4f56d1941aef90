#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/IPC/CLIOutputBudget.hpp"
#include "PaletteServices/IPC/CLIRequestHandler.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>

namespace vexmoor {

// One accepted control-socket connection: reads request lines, runs each as
// a task on the executor, and writes events and responses back as far as
// the socket takes them. A client that ends its output but still reads
// (shutdown(SHUT_WR)) gets the answer of every request it sent before the
// connection closes. One that closed altogether has its requests cancelled
// when its end of input is read; if it had ended its output before, its
// input is no longer watched, and the close is seen only when writing to
// it fails.
// Owned by the server until it closes; its sinks and request tasks hold it
// weakly. Its unwritten output counts against the budget it shares with the
// server's other connections, which may hold its next requests back. Main
// thread only, like its executor.
class CLIConnection final : public CLIEventTarget, public std::enable_shared_from_this<CLIConnection> {
public:
    // One read per readiness event, so one busy client cannot hold the loop.
    static constexpr std::size_t readChunkBytes = 16384;
    // A client that lets more than this wait unread is cut off; exactly
    // this much is still kept. While the output budget is spent, an event
    // for a client holding its share or more cuts it off too.
    static constexpr std::size_t maxPendingOutputBytes = 8 * 1024 * 1024;
    // A client that pipelines without reading can start no more work than
    // this; further lines wait unread in the socket until a request ends.
    // Lines already read start one per turn of the loop.
    static constexpr std::size_t maxRequestsInFlight = 64;
    // After a failure that ends the connection (an over-long request line),
    // what the client still sends is read and dropped, so that it can
    // finish writing and read the failure instead of a reset: at most this
    // much, for at most this long.
    static constexpr std::size_t maxDiscardedBytes = 64 * 1024 * 1024;
    static constexpr std::chrono::seconds discardTimeLimit{30};

    using CloseHandler = std::function<void(CLIConnection&)>;

    // `fd` is a connected, non-blocking stream socket.
    CLIConnection(Executor& executor, FileDescriptor fd, std::shared_ptr<const CLIRequestHandler> handler,
                  std::shared_ptr<CLIOutputBudget> budget, CloseHandler onClose);
    ~CLIConnection() override;
    CLIConnection(const CLIConnection&) = delete;
    CLIConnection& operator=(const CLIConnection&) = delete;

    // Starts reading and queues the hello. Throws when the executor refuses
    // the descriptor.
    void start(const CLIHello& hello);
    // Once: cancels the running requests, drops unwritten output, closes the
    // descriptor, then tells `onClose`.
    void close();

    // Writes the pending output, blocking until the socket has taken it all
    // or `deadline` passes: for the last moments of the process, when no
    // loop turn is left to do it. True when nothing is left.
    bool writePending(BootClock::time_point deadline);

    bool sendEvent(std::int64_t requestID, const JSONValue& event) override;
    bool isOpen() const override { return open_ && !failing_; }

    std::size_t requestsInFlight() const { return tasks_.size(); }
    std::size_t pendingOutputBytes() const { return outputBytes_; }

private:
    static Task<void> runRequest(std::weak_ptr<CLIConnection> connection, std::uint64_t key,
                                 std::shared_ptr<const CLIRequestHandler> handler, CLIRequest request,
                                 CLIEventSink sink);

    void readAvailable();
    // The client's end of input: a last line without its line feed still
    // counts, and the connection stays until everything is answered.
    void endInput();
    // True once the client can read nothing more: it closed its socket.
    bool peerHasGone() const;
    // Closes once the client's input has ended and every request read is
    // answered and written.
    void closeIfAnswered();
    // Schedules the next waiting line for the next turn, unless one is.
    void handleWaitingLines();
    // Starts the next waiting line now, then schedules the one after.
    void startLine();
    // No request in flight asked the ones after it to wait, and the cap
    // and the output budget leave room.
    bool mayStartLine() const;
    void handle(const std::string& line);
    void finish(std::uint64_t key, const CLIResponse& response);
    void send(const CLIResponse& response);
    void enqueue(std::string line);
    void flush();
    void dropWritten(std::size_t bytes);
    // Sends `failure`, cancels the running requests, and closes once it is
    // written, after the client's remaining input is read and dropped.
    void failThenClose(const CLIResponse& failure);
    // Reads and drops a few chunks of the client's input.
    void discardInput();
    // Output written while failing: ends the writing side, so that the
    // client sees the end of it after the failure.
    void endWriting();
    // Reads while open and input has not ended: to drop it while failing,
    // else when no cut line waits for room.
    void updateReading();

    Executor& executor_;
    FileDescriptor fd_;
    std::shared_ptr<const CLIRequestHandler> handler_;
    std::shared_ptr<CLIOutputBudget> budget_;
    CloseHandler onClose_;
    FdWatch readWatch_;
    FdWatch writeWatch_;  // only while output waits for room
    CLILineFramer framer_;
    std::deque<std::string> waitingLines_;  // cut, not started yet
    bool lineScheduled_ = false;            // the next one starts in the next turn
    // Lines wait whole, each in its own buffer: a slow reader's backlog is
    // never copied or moved as it grows and drains.
    std::deque<std::string> output_;
    std::size_t outputOffset_ = 0;  // bytes of the first line already written
    std::size_t outputBytes_ = 0;   // bytes not yet written
    struct RequestTask {
        std::stop_source stop;
        CLIEventSink sink;
    };
    std::map<std::uint64_t, RequestTask> tasks_;
    std::uint64_t nextTaskKey_ = 0;
    bool open_ = true;
    bool inputEnded_ = false;
    // Failing: nothing more is started or answered, input is dropped.
    bool failing_ = false;
    bool writingEnded_ = false;
    std::size_t discardedBytes_ = 0;
    TimerHandle discardLimit_;
};

}  // namespace vexmoor
