#pragma once

#include "PaletteCore/Protocol/ScriptMessage.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// Reassembles the script's replies from their SysEx chunks:
// F0 7D 11|10 (hi mid lo)* F7, one UTF-16 unit per triplet, 0x11 while more
// chunks follow and 0x10 on the last, and decodes each completed reply.
// A value owned by the script link and used on one thread; no lock.
class ScriptReplyAssembler {
public:
    // The most code units one reply may have (128 KiB held at most).
    static constexpr std::size_t maxUnits = 65536;

    // Why a reply was dropped; logged as tooLarge, malformedChunk,
    // invalidJSON or invalidMessage(type: "hello", reason: "...").
    class Discard {
    public:
        struct TooLarge {
            friend bool operator==(const TooLarge&, const TooLarge&) = default;
        };
        struct MalformedChunk {
            friend bool operator==(const MalformedChunk&, const MalformedChunk&) = default;
        };
        struct InvalidJSON {
            friend bool operator==(const InvalidJSON&, const InvalidJSON&) = default;
        };
        struct InvalidMessage {
            std::optional<std::string> type;
            std::string reason;
            friend bool operator==(const InvalidMessage&, const InvalidMessage&) = default;
        };
        // Alternatives in declaration order: the index is the case.
        using Value = std::variant<TooLarge, MalformedChunk, InvalidJSON, InvalidMessage>;
        enum class Kind { tooLarge, malformedChunk, invalidJSON, invalidMessage };

        Discard(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
        template <class Case>
        requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) Discard(Case value)
            : value_(std::move(value)) {}  // NOLINT: implicit by design
        static Discard tooLarge() { return TooLarge{}; }
        static Discard malformedChunk() { return MalformedChunk{}; }
        static Discard invalidJSON() { return InvalidJSON{}; }
        static Discard invalidMessage(std::optional<std::string> type, std::string reason) {
            return InvalidMessage{std::move(type), std::move(reason)};
        }

        Kind kind() const { return static_cast<Kind>(value_.index()); }
        const Value& value() const { return value_; }
        template <class T>
        const T* as() const {
            return std::get_if<T>(&value_);
        }
        std::string description() const;

        friend bool operator==(const Discard&, const Discard&) = default;

    private:
        Value value_;
    };

    // What one frame did.
    class Outcome {
    public:
        // A reply was completed and decoded.
        struct Message {
            ScriptMessage message;
            friend bool operator==(const Message&, const Message&) = default;
        };
        struct Discarded {
            Discard reason;
            friend bool operator==(const Discarded&, const Discarded&) = default;
        };
        // A chunk was taken; more are needed.
        struct Incomplete {
            friend bool operator==(const Incomplete&, const Incomplete&) = default;
        };
        // Not a reply chunk, or part of a reply being skipped.
        struct Ignored {
            friend bool operator==(const Ignored&, const Ignored&) = default;
        };
        using Value = std::variant<Message, Discarded, Incomplete, Ignored>;
        enum class Kind { message, discarded, incomplete, ignored };

        Outcome(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
        template <class Case>
        requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>) Outcome(Case value)
            : value_(std::move(value)) {}  // NOLINT: implicit by design
        static Outcome message(ScriptMessage message) { return Message{std::move(message)}; }
        static Outcome discarded(Discard reason) { return Discarded{std::move(reason)}; }
        static Outcome incomplete() { return Incomplete{}; }
        static Outcome ignored() { return Ignored{}; }

        Kind kind() const { return static_cast<Kind>(value_.index()); }
        const Value& value() const { return value_; }
        template <class T>
        const T* as() const {
            return std::get_if<T>(&value_);
        }

        friend bool operator==(const Outcome&, const Outcome&) = default;

    private:
        Value value_;
    };

    // One complete SysEx frame, F0 and F7 included. Never throws.
    Outcome consume(std::span<const std::uint8_t> frame);
    void reset();

    friend bool operator==(const ScriptReplyAssembler&, const ScriptReplyAssembler&) = default;

private:
    Outcome discard(Discard reason, bool isLast);

    std::vector<char16_t> units_;
    // The rest of a rejected reply is skipped, up to and including its last chunk.
    bool skippingRest_ = false;
};

}  // namespace vexmoor
