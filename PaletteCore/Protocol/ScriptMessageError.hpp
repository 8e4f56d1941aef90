#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// Why a reply of the script is not a message. No user-facing wording: it
// reaches logs as invalidJSON or invalidMessage(type: "hello", reason: "...").
class ScriptMessageError : public std::runtime_error, public Transferable<ScriptMessageError> {
public:
    // The bytes are not JSON (or nest too deep to read).
    struct InvalidJSON {
        friend bool operator==(const InvalidJSON&, const InvalidJSON&) = default;
    };
    // JSON, but not an acceptable message.
    struct InvalidMessage {
        std::optional<std::string> type;  // the "t" value, when it could be read
        std::string reason;               // the decoder's description; for logs
        friend bool operator==(const InvalidMessage&, const InvalidMessage&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<InvalidJSON, InvalidMessage>;
    enum class Kind { invalidJSON, invalidMessage };

    explicit ScriptMessageError(Value value);

    static ScriptMessageError invalidJSON() { return ScriptMessageError(InvalidJSON{}); }
    static ScriptMessageError invalidMessage(std::optional<std::string> type, std::string reason) {
        return ScriptMessageError(InvalidMessage{std::move(type), std::move(reason)});
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    std::string description() const { return what(); }

    friend bool operator==(const ScriptMessageError& a, const ScriptMessageError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptMessageError> {
    std::size_t operator()(const vexmoor::ScriptMessageError& error) const noexcept;
};
