#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// The error of the storage layer. The layers above word it for the user;
// `what()` is a plain description for logs.
class PersistenceError : public std::runtime_error, public Transferable<PersistenceError> {
public:
    // A write refused: the document or log at `path` is read-only (newer
    // schema or unreadable).
    struct ReadOnly {
        std::string path;
        friend bool operator==(const ReadOnly&, const ReadOnly&) = default;
    };
    // A document of a newer schema where it cannot be used.
    struct NewerSchema {
        std::int64_t found = 0;
        std::int64_t supported = 0;
        friend bool operator==(const NewerSchema&, const NewerSchema&) = default;
    };
    // A system call failed. `operation` is one of "open", "read", "fstat",
    // "write", "fsync", "close", "rename", "link", "unlink", "flock".
    struct IO {
        std::string operation;
        std::string path;
        std::int32_t errorNumber = 0;  // errno right after the failing call
        friend bool operator==(const IO&, const IO&) = default;
    };
    // A file name built from a value that is not one plain path component
    // (a version, language or fingerprint from outside). `role` says which.
    struct InvalidName {
        std::string role;
        std::string value;
        friend bool operator==(const InvalidName&, const InvalidName&) = default;
    };
    using Case = std::variant<ReadOnly, NewerSchema, IO, InvalidName>;

    explicit PersistenceError(Case value);

    static PersistenceError readOnly(std::string path) { return PersistenceError(ReadOnly{std::move(path)}); }
    static PersistenceError newerSchema(std::int64_t found, std::int64_t supported) {
        return PersistenceError(NewerSchema{found, supported});
    }
    static PersistenceError io(std::string operation, std::string path, std::int32_t errorNumber) {
        return PersistenceError(IO{std::move(operation), std::move(path), errorNumber});
    }
    static PersistenceError invalidName(std::string role, std::string value) {
        return PersistenceError(InvalidName{std::move(role), std::move(value)});
    }

    const Case& value() const noexcept { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const noexcept {
        return std::get_if<T>(&value_);
    }

    friend bool operator==(const PersistenceError& a, const PersistenceError& b) { return a.value_ == b.value_; }

private:
    Case value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::PersistenceError> {
    std::size_t operator()(const vexmoor::PersistenceError& error) const noexcept;
};
