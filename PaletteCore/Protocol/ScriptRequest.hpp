#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Protocol/ScriptTag.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// A request the app sends to the script. `sysex(tag:)` gives its frame:
// F0 7D op tag payload F7, numbers as fixed counts of 7-bit groups (most
// significant first), texts as bytes 0x01...0x7F ended by one 0x00.
class ScriptRequest {
public:
    enum class SlotParameter : std::uint8_t { bypass = 0, on = 1, editor = 2 };
    enum class SlotValue : std::uint8_t { off = 0, on = 1, toggle = 2 };
    static constexpr std::array<SlotParameter, 3> allSlotParameters = {SlotParameter::bypass, SlotParameter::on,
                                                                       SlotParameter::editor};
    static constexpr std::array<SlotValue, 3> allSlotValues = {SlotValue::off, SlotValue::on, SlotValue::toggle};
    static std::optional<SlotParameter> slotParameterFromRawValue(std::uint8_t raw);
    static std::optional<SlotValue> slotValueFromRawValue(std::uint8_t raw);

    // Ids that fit three 7-bit groups, slots that fit one data byte.
    static constexpr std::int64_t minCommandID = 0;
    static constexpr std::int64_t maxCommandID = 0x1FFFFF;
    static constexpr std::int64_t minSlot = 0;
    static constexpr std::int64_t maxSlot = 127;

    struct Run {
        std::int64_t commandID = 0;
        std::string catalogHash;  // 8 hex digits, either case
        friend bool operator==(const Run&, const Run&) = default;
    };
    struct Context {
        friend bool operator==(const Context&, const Context&) = default;
    };
    struct Slots {
        friend bool operator==(const Slots&, const Slots&) = default;
    };
    struct PluginSet {
        std::string uid;  // 32 hex digits, either case; sent in upper case
        PluginPlacement placement;
        // Ties the operation to one track; chosen by the caller, carried unchanged.
        std::string trackGuard;
        friend bool operator==(const PluginSet&, const PluginSet&) = default;
    };
    struct PluginClear {
        std::int64_t slot = 0;
        std::string trackGuard;
        friend bool operator==(const PluginClear&, const PluginClear&) = default;
    };
    struct SlotSet {
        std::int64_t slot = 0;
        SlotParameter parameter = SlotParameter::bypass;
        SlotValue value = SlotValue::off;
        std::string trackGuard;
        friend bool operator==(const SlotSet&, const SlotSet&) = default;
    };
    struct PluginList {
        std::int64_t slot = 0;
        friend bool operator==(const PluginList&, const PluginList&) = default;
    };
    struct Availability {
        std::vector<std::int64_t> commandIDs;
        friend bool operator==(const Availability&, const Availability&) = default;
    };
    struct Inspect {
        std::int64_t slot = 0;
        friend bool operator==(const Inspect&, const Inspect&) = default;
    };
    // Drops every queued request.
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };
    // Drops the queued requests with these tags.
    struct CancelTags {
        std::vector<ScriptTag> tags;
        friend bool operator==(const CancelTags&, const CancelTags&) = default;
    };
    // Alternatives in declaration order: the index is the case.
    using Value = std::variant<Run, Context, Slots, PluginSet, PluginClear, SlotSet, PluginList, Availability, Inspect,
                               Cancel, CancelTags>;
    enum class Kind {
        run,
        context,
        slots,
        pluginSet,
        pluginClear,
        slotSet,
        pluginList,
        availability,
        inspect,
        cancel,
        cancelTags,
    };

    ScriptRequest(Value value) : value_(std::move(value)) {}  // NOLINT: implicit by design
    template <class Case>
    requires(std::is_constructible_v<Value, Case> && !std::is_same_v<std::decay_t<Case>, Value>)
        ScriptRequest(Case value)
        : value_(std::move(value)) {}  // NOLINT: implicit by design

    static ScriptRequest run(std::int64_t commandID, std::string catalogHash) {
        return Run{commandID, std::move(catalogHash)};
    }
    static ScriptRequest context() { return Context{}; }
    static ScriptRequest slots() { return Slots{}; }
    static ScriptRequest pluginSet(std::string uid, PluginPlacement placement, std::string trackGuard) {
        return PluginSet{std::move(uid), placement, std::move(trackGuard)};
    }
    static ScriptRequest pluginClear(std::int64_t slot, std::string trackGuard) {
        return PluginClear{slot, std::move(trackGuard)};
    }
    static ScriptRequest slotSet(std::int64_t slot, SlotParameter parameter, SlotValue value, std::string trackGuard) {
        return SlotSet{slot, parameter, value, std::move(trackGuard)};
    }
    static ScriptRequest pluginList(std::int64_t slot) { return PluginList{slot}; }
    static ScriptRequest availability(std::vector<std::int64_t> commandIDs) {
        return Availability{std::move(commandIDs)};
    }
    static ScriptRequest inspect(std::int64_t slot) { return Inspect{slot}; }
    static ScriptRequest cancel() { return Cancel{}; }
    static ScriptRequest cancelTags(std::vector<ScriptTag> tags) { return CancelTags{std::move(tags)}; }

    // The request for a slot action of the palette; slot and guard pass unchanged.
    static ScriptRequest slotAction(SlotAction action, std::int64_t slot, std::string trackGuard);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    // The payload of one case, or nullptr for another case.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }

    // Never `ping`: the ping frame is sent as it is.
    ScriptProtocol::Op op() const;

    // The whole frame. Throws ScriptRequestError for the first check that
    // fails, in the order the payload is written; nothing is returned then.
    std::vector<std::uint8_t> sysex(ScriptTag tag) const;

    // Logged beside an encoding error: run(commandID: 300, catalogHash: "1234abcd").
    std::string description() const;

    friend bool operator==(const ScriptRequest&, const ScriptRequest&) = default;

private:
    Value value_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptRequest> {
    std::size_t operator()(const vexmoor::ScriptRequest& request) const noexcept;
};
