#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// The error of the control socket's layer. It has no texts of its own: its
// textual form (what()) is the case name with its payload, such as
//   posix(operation: "connect", errno: 111)
class CLISocketError : public std::runtime_error, public Transferable<CLISocketError> {
public:
    // A socket path of no bytes, or of more than fit the address.
    struct PathTooLong {
        std::string path;
        friend bool operator==(const PathTooLong&, const PathTooLong&) = default;
    };
    // The socket's folder, which the server will not serve from.
    struct InsecureDirectory {
        enum class Reason { notADirectory, symbolicLink, otherOwner };
        std::string path;
        Reason reason = Reason::notADirectory;
        friend bool operator==(const InsecureDirectory&, const InsecureDirectory&) = default;
    };
    struct Posix {
        std::string operation;
        std::int32_t errorNumber = 0;  // errno right after the failing call
        friend bool operator==(const Posix&, const Posix&) = default;
    };
    struct AlreadyRunning {
        friend bool operator==(const AlreadyRunning&, const AlreadyRunning&) = default;
    };
    // A socket path holding a NUL byte: the address would name another
    // socket (a leading NUL is the abstract namespace).
    struct InvalidPath {
        std::string path;
        friend bool operator==(const InvalidPath&, const InvalidPath&) = default;
    };
    // The process listening on the socket runs as another user: whatever
    // it answers is not trusted.
    struct ForeignPeer {
        std::uint32_t uid = 0;
        friend bool operator==(const ForeignPeer&, const ForeignPeer&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<PathTooLong, InsecureDirectory, Posix, AlreadyRunning, InvalidPath, ForeignPeer>;
    enum class Kind { pathTooLong, insecureDirectory, posix, alreadyRunning, invalidPath, foreignPeer };

    explicit CLISocketError(Value value);

    static CLISocketError pathTooLong(std::string path) { return CLISocketError(PathTooLong{std::move(path)}); }
    static CLISocketError insecureDirectory(std::string path, InsecureDirectory::Reason reason) {
        return CLISocketError(InsecureDirectory{std::move(path), reason});
    }
    static CLISocketError posix(std::string operation, std::int32_t errorNumber) {
        return CLISocketError(Posix{std::move(operation), errorNumber});
    }
    static CLISocketError alreadyRunning() { return CLISocketError(AlreadyRunning{}); }
    static CLISocketError invalidPath(std::string path) { return CLISocketError(InvalidPath{std::move(path)}); }
    static CLISocketError foreignPeer(std::uint32_t uid) { return CLISocketError(ForeignPeer{uid}); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    std::string description() const { return what(); }

    friend bool operator==(const CLISocketError& a, const CLISocketError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CLISocketError> {
    std::size_t operator()(const vexmoor::CLISocketError& error) const noexcept;
};
