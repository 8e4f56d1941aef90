#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/IPC/CLIClientError.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The blocking end of the control socket, for the command-line tool and a
// second instance of the app: connects, insists on a hello first, then
// sends requests and reads until the matching response comes, all on the
// calling thread without an event loop. Every wait is bounded by a deadline
// on the boot-time clock (or by the send time-out), unless the caller asks
// for none. One thread at a time. Failures throw CLIClientError.
class CLIClient {
public:
    using Duration = BootClock::duration;
    using Deadline = std::optional<BootClock::time_point>;
    using EventHandler = std::function<void(const JSONValue& event)>;

    static constexpr std::chrono::seconds defaultTimeout{5};

    // Connects to a path of any length (UnixSocketPlace), bounded by
    // `timeout` when the listener's queue is full, refuses a server of
    // another user (socket(foreignPeer)) and reads the hello within
    // `timeout`. Nothing stays open on failure.
    explicit CLIClient(std::string_view socketPath, Duration timeout = defaultTimeout);
    // Closes the socket if close() did not.
    ~CLIClient() = default;
    CLIClient(const CLIClient&) = delete;
    CLIClient& operator=(const CLIClient&) = delete;

    // What the server announced; compare it with CLIHello::matches.
    const CLIHello& hello() const { return hello_; }

    // Writes one request line.
    void send(const CLIRequest& request);
    // The next line from the server, waiting until `deadline` at most, or
    // for as long as it takes without one.
    CLIServerMessage receive(Deadline deadline = std::nullopt);
    // Sends `request` and gives the response with its id, handing the value
    // of each of its events to `onEvent` on the way; lines of other ids and
    // further hellos are skipped. `timeout` bounds the whole wait (none:
    // without limit); events do not extend it, but with `untilFirstEvent`
    // the first one removes it. The client stays open after an error.
    CLIResponse call(const CLIRequest& request, std::optional<Duration> timeout, bool untilFirstEvent = false,
                     const EventHandler& onEvent = {});

    // Closes once; later calls do nothing, and send, receive and call fail
    // with disconnected.
    void close();
    bool isClosed() const { return closed_; }

    // True when a connection to `path` can be made right now; false also
    // when the address or socket cannot be built. Reads and writes nothing.
    static bool isServerAccepting(std::string_view path);

    // The send time-out for a client time-out: its whole seconds, but 1 s
    // below 2 s (0.5 s and 1.9 s give 1 s, 5 s gives 5 s).
    static std::chrono::seconds sendTimeout(Duration timeout);

private:
    // Cuts the socket's input into lines, each read waiting at most until
    // the deadline.
    class LineReader {
    public:
        explicit LineReader(int fd) : fd_(fd) {}
        std::string nextLine(Deadline deadline);
        CLIServerMessage nextMessage(Deadline deadline);

    private:
        void waitReadable(Deadline deadline) const;

        int fd_;
        CLILineFramer framer_;
        std::deque<std::string> pendingLines_;
    };

    FileDescriptor fd_;
    LineReader reader_;
    CLIHello hello_;
    bool closed_ = false;
};

}  // namespace vexmoor
