#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/IPC/CLIRequestHandler.hpp"
#include "PaletteServices/System/CLISocketError.hpp"
#include "PaletteServices/System/UnixSocket.hpp"

#include <sys/types.h>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace vexmoor {

class CLIConnection;
class CLIOutputBudget;

// What one server takes on at most.
struct CLIServerLimits {
    // Open connections: one more is told so in one line and closed as soon
    // as it is accepted, never left waiting in the listen queue.
    std::size_t maxConnections = 256;
    // Unwritten output of all connections together (CLIOutputBudget); a
    // connection's share of it is the budget over `maxConnections`.
    std::size_t outputBudgetBytes = 32 * 1024 * 1024;
};

// The app's end of the control socket: listens on a Unix-domain socket,
// takes connections from processes of the same user only, greets each with
// a hello and runs every request line through the handler as its own task,
// so requests of one or many clients overlap. Every socket is non-blocking:
// a slow or stuck client never blocks the loop.
//
// Main thread only: the executor is the main thread's, and start(), stop()
// and the handler all run there. Not thread safe.
class CLIServer {
public:
    static constexpr int listenBacklog = 16;
    // Accepting rests this long after the process ran out of descriptors
    // or memory; waiting clients stay in the listen queue meanwhile.
    static constexpr std::chrono::seconds acceptRetryDelay{1};
    // The default limits. Refused connections are counted in the log, at
    // most one line per `refusalLogInterval`.
    static constexpr std::size_t maxConnections = CLIServerLimits{}.maxConnections;
    static constexpr std::size_t outputBudgetBytes = CLIServerLimits{}.outputBudgetBytes;
    static constexpr std::chrono::seconds refusalLogInterval{1};

    // Takes the listening descriptor; gives a new connected descriptor, or
    // -1 with errno set. Replaceable so that tests can make it fail.
    using AcceptStep = std::function<int(int listener)>;

    CLIServer(Executor& executor, std::string socketPath, std::string build, CLIRequestHandler handler,
              CLIServerLimits limits = {});
    // Stops.
    ~CLIServer();
    CLIServer(const CLIServer&) = delete;
    CLIServer& operator=(const CLIServer&) = delete;

    // Prepares the folder (created 0700 with its parents when missing; made
    // 0700 when looser; insecureDirectory when it is no folder, a symbolic
    // link or someone else's), binds, replacing a socket file nobody answers
    // on, and listens. A path of any length is served (UnixSocketPlace):
    // the folder is checked, and the file bound, through the one descriptor
    // of the folder. Throws CLISocketError, or std::filesystem's error when
    // the folder cannot be created; nothing stays open then. Does nothing
    // while running.
    void start();
    // Stops listening, closes every connection and removes the socket file
    // if it is still the one bound here. Does nothing while stopped.
    void stop();

    // Writes every connection's pending output, blocking for at most
    // `limit` in all: called on the way out of the process, so that answers
    // already given reach their clients. True when all of it was written.
    bool writePendingOutput(std::chrono::milliseconds limit);

    bool isRunning() const { return running_; }
    bool isAcceptPaused() const { return acceptPaused_; }
    std::size_t connectionCount() const { return connections_.size(); }
    // Connections closed at the cap since the server was made.
    std::size_t refusedConnectionCount() const { return refused_; }
    // Output of all connections not yet written.
    std::size_t pendingOutputBytes() const;
    const std::string& socketPath() const { return socketPath_; }

    void setAcceptStep(AcceptStep step) { acceptStep_ = std::move(step); }

    // What start() would refuse about the socket's place as it is now, read
    // without changing anything: insecureDirectory, or pathTooLong for a
    // name no address holds. None when it would serve there, a missing
    // folder included (start() makes it).
    static std::optional<CLISocketError> refusal(std::string_view socketPath);

private:
    // The folder, made when missing, checked and made private, as the
    // place of the socket file.
    UnixSocketPlace preparePlace() const;
    static void bindReplacingStaleSocket(const FileDescriptor& socket, const UnixSocketPlace& place);
    void acceptPending();
    void admit(FileDescriptor socket);
    void pauseAccepting();
    void refuse(FileDescriptor socket);
    void logRefusals();
    void watchListener();

    Executor& executor_;
    const std::string socketPath_;
    const std::string build_;
    const std::shared_ptr<const CLIRequestHandler> handler_;
    const CLIServerLimits limits_;
    const std::shared_ptr<CLIOutputBudget> budget_;
    AcceptStep acceptStep_;

    FileDescriptor listener_;
    FdWatch acceptWatch_;
    bool running_ = false;
    bool acceptPaused_ = false;
    TimerHandle acceptRetry_;
    std::size_t refused_ = 0;
    std::size_t unloggedRefusals_ = 0;
    TimerHandle refusalLog_;
    // While running: the folder, which the file is removed from at stop.
    std::optional<UnixSocketPlace> place_;
    // The file as bound, the only one stop() removes.
    std::optional<UnixSocketPlace::SocketFile> boundFile_;
    std::unordered_map<const CLIConnection*, std::shared_ptr<CLIConnection>> connections_;
};

}  // namespace vexmoor
