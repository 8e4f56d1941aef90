#pragma once

#include "PaletteCore/Protocol/ScriptContextMessages.hpp"
#include "PaletteCore/Protocol/ScriptHello.hpp"
#include "PaletteCore/Protocol/ScriptReplies.hpp"
#include "PaletteCore/Protocol/ScriptTag.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexmoor {

// One reply of the script: a JSON object whose "t" names the type, with the
// payload keys beside it. The script's replies are outside input: decoding
// is strict in types, and a message is either whole or refused.
class ScriptMessage {
public:
    using Hello = ScriptHello;
    using ContextUpdate = ScriptContextUpdate;
    using SlotList = ScriptSlotList;
    using Done = ScriptDone;
    using PluginChunk = ScriptPluginChunk;
    using Availability = ScriptAvailability;
    using Inspection = ScriptInspection;
    using Failure = ScriptFailure;

    // The script announces itself after Cubase (re)loaded it.
    struct HelloCase {
        Hello hello;
        friend bool operator==(const HelloCase&, const HelloCase&) = default;
    };
    // The answer to a ping; not an activation.
    struct PongCase {
        Hello hello;
        friend bool operator==(const PongCase&, const PongCase&) = default;
    };
    // The script is being deactivated.
    struct ByeCase {
        friend bool operator==(const ByeCase&, const ByeCase&) = default;
    };
    struct Queued {
        ScriptTag tag = ScriptTag::first();
        std::int64_t pending = 0;  // items the script reports pending in its queue
        friend bool operator==(const Queued&, const Queued&) = default;
    };
    struct Cancelled {
        ScriptTag tag = ScriptTag::first();  // the cancel request's tag
        std::vector<ScriptTag> dropped;      // the queued requests dropped
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    // A "t" this app does not know; passed on, not an error.
    struct UnrecognizedCase {
        std::string type;
        friend bool operator==(const UnrecognizedCase&, const UnrecognizedCase&) = default;
    };

    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<HelloCase, PongCase, ByeCase, ContextUpdate, SlotList, Queued, Done, Cancelled,
                               PluginChunk, Availability, Inspection, Failure, UnrecognizedCase>;
    enum class Kind {
        hello,
        pong,
        bye,
        context,
        slots,
        queued,
        done,
        cancelled,
        plugins,
        availability,
        inspect,
        error,
        unrecognized,
    };

    ScriptMessage(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        ScriptMessage(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ScriptMessage hello(Hello hello) { return HelloCase{std::move(hello)}; }
    static ScriptMessage pong(Hello hello) { return PongCase{std::move(hello)}; }
    static ScriptMessage bye() { return ByeCase{}; }
    static ScriptMessage context(ContextUpdate update) { return update; }
    static ScriptMessage slots(SlotList list) { return list; }
    static ScriptMessage queued(ScriptTag tag, std::int64_t pending) { return Queued{tag, pending}; }
    static ScriptMessage done(Done done) { return done; }
    static ScriptMessage cancelled(ScriptTag tag, std::vector<ScriptTag> dropped) {
        return Cancelled{tag, std::move(dropped)};
    }
    static ScriptMessage plugins(PluginChunk chunk) { return chunk; }
    static ScriptMessage availability(Availability availability) { return availability; }
    static ScriptMessage inspect(Inspection inspection) { return inspection; }
    static ScriptMessage error(Failure failure) { return failure; }
    static ScriptMessage unrecognized(std::string type) { return UnrecognizedCase{std::move(type)}; }

    // One complete reply as UTF-8 JSON. Throws ScriptMessageError.
    static ScriptMessage decode(std::string_view json);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    // The tag that pairs a reply with its request: always absent for hello,
    // pong, bye and unrecognized; the payload's own optional tag for ctx and
    // error; present for every other reply.
    std::optional<ScriptTag> tag() const;

    friend bool operator==(const ScriptMessage&, const ScriptMessage&) = default;

private:
    Value value_;
};

}  // namespace vexmoor
