#pragma once

#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteServices/System/CLISocketError.hpp"

#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// Everything that can go wrong for a control-socket client. No texts of its
// own: the tool words each case for its user. what() is the case with its
// payload, such as
//   invalidMessage("Expected a hello line")
//   socket(posix(operation: "connect", errno: 13))
//   refused(code: "tooManyConnections", message: "...")
class CLIClientError : public std::runtime_error, public Transferable<CLIClientError> {
public:
    // Nothing listens on the socket path.
    struct AppNotRunning {
        friend bool operator==(const AppNotRunning&, const AppNotRunning&) = default;
    };
    // A deadline passed, or a write blocked longer than the send time-out.
    struct Timeout {
        friend bool operator==(const Timeout&, const Timeout&) = default;
    };
    // The server closed the connection, or the client was closed already.
    struct Disconnected {
        friend bool operator==(const Disconnected&, const Disconnected&) = default;
    };
    // The server sent something the client cannot use; `reason` says what.
    struct InvalidMessage {
        std::string reason;
        friend bool operator==(const InvalidMessage&, const InvalidMessage&) = default;
    };
    // A system call failed.
    struct Socket {
        CLISocketError error;
        friend bool operator==(const Socket&, const Socket&) = default;
    };
    // The server answered the connection with a failure in place of its
    // hello, then closed it: too many connections, say.
    struct Refused {
        CLIError error;
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<AppNotRunning, Timeout, Disconnected, InvalidMessage, Socket, Refused>;
    enum class Kind { appNotRunning, timeout, disconnected, invalidMessage, socket, refused };

    explicit CLIClientError(Value value);

    static CLIClientError appNotRunning() { return CLIClientError(AppNotRunning{}); }
    static CLIClientError timeout() { return CLIClientError(Timeout{}); }
    static CLIClientError disconnected() { return CLIClientError(Disconnected{}); }
    static CLIClientError invalidMessage(std::string reason) {
        return CLIClientError(InvalidMessage{std::move(reason)});
    }
    static CLIClientError socket(CLISocketError error) { return CLIClientError(Socket{std::move(error)}); }
    static CLIClientError refused(CLIError error) { return CLIClientError(Refused{std::move(error)}); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    std::string description() const { return what(); }

    // What the tool exits with: 3 when the app is not there or went away,
    // 5 for a time-out, the exit code of its error's code for a refusal, 1
    // otherwise.
    CLIExitCode exitCode() const;

    friend bool operator==(const CLIClientError& a, const CLIClientError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor
