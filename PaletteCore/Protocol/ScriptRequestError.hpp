#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace vexmoor {

// Why a request could not be encoded. No user-facing wording: the script
// link logs `description()` (also `what()`), such as slotOutOfRange(128).
class ScriptRequestError : public std::runtime_error, public Transferable<ScriptRequestError> {
public:
    struct InvalidCatalogHash {
        std::string hash;
        friend bool operator==(const InvalidCatalogHash&, const InvalidCatalogHash&) = default;
    };
    struct CommandIDOutOfRange {
        std::int64_t commandID = 0;
        friend bool operator==(const CommandIDOutOfRange&, const CommandIDOutOfRange&) = default;
    };
    struct SlotOutOfRange {
        std::int64_t slot = 0;
        friend bool operator==(const SlotOutOfRange&, const SlotOutOfRange&) = default;
    };
    struct InvalidPluginUID {
        std::string uid;
        friend bool operator==(const InvalidPluginUID&, const InvalidPluginUID&) = default;
    };
    // A text field with a byte outside 0x01...0x7F; carries the whole text.
    struct InvalidString {
        std::string text;
        friend bool operator==(const InvalidString&, const InvalidString&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value =
        std::variant<InvalidCatalogHash, CommandIDOutOfRange, SlotOutOfRange, InvalidPluginUID, InvalidString>;
    enum class Kind { invalidCatalogHash, commandIDOutOfRange, slotOutOfRange, invalidPluginUID, invalidString };

    explicit ScriptRequestError(Value value);

    static ScriptRequestError invalidCatalogHash(std::string hash) {
        return ScriptRequestError(InvalidCatalogHash{std::move(hash)});
    }
    static ScriptRequestError commandIDOutOfRange(std::int64_t id) {
        return ScriptRequestError(CommandIDOutOfRange{id});
    }
    static ScriptRequestError slotOutOfRange(std::int64_t slot) { return ScriptRequestError(SlotOutOfRange{slot}); }
    static ScriptRequestError invalidPluginUID(std::string uid) {
        return ScriptRequestError(InvalidPluginUID{std::move(uid)});
    }
    static ScriptRequestError invalidString(std::string text) {
        return ScriptRequestError(InvalidString{std::move(text)});
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    std::string description() const { return what(); }

    friend bool operator==(const ScriptRequestError& a, const ScriptRequestError& b) { return a.value_ == b.value_; }

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptRequestError> {
    std::size_t operator()(const vexmoor::ScriptRequestError& error) const noexcept;
};
