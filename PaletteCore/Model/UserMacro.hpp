#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vexmoor {

// One step of a user macro. Contents are not judged here: a step may name a
// missing item or the macro itself.
struct MacroStep {
    struct Item {
        ItemRef ref;
        std::int64_t times = 1;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct InsertPlugin {
        std::string uid;
        PluginPlacement placement;
        friend bool operator==(const InsertPlugin&, const InsertPlugin&) = default;
    };
    struct Slot {
        SlotAction action = SlotAction::toggleBypass;
        std::int64_t slot = 0;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    struct Wait {
        std::int64_t milliseconds = 0;
        friend bool operator==(const Wait&, const Wait&) = default;
    };

    std::variant<Item, InsertPlugin, Slot, Wait> value;

    static MacroStep item(ItemRef ref, std::int64_t times) { return {Item{std::move(ref), times}}; }
    static MacroStep plugin(std::string uid, PluginPlacement placement) {
        return {InsertPlugin{std::move(uid), placement}};
    }
    static MacroStep slot(SlotAction action, std::int64_t slot) { return {Slot{action, slot}}; }
    static MacroStep wait(std::int64_t milliseconds) { return {Wait{milliseconds}}; }

    friend bool operator==(const MacroStep&, const MacroStep&) = default;
};

struct UserMacro {
    UUID id;  // the item reference mac:<id> names it
    std::string name;
    std::vector<MacroStep> steps;

    friend bool operator==(const UserMacro&, const UserMacro&) = default;
};

// Always writes "times", and "mode" for ifEmpty; unknown words fail.
template <>
struct JSONCodec<MacroStep> {
    static Json encode(const MacroStep& step);
    static MacroStep decode(const Json& json);
};

template <>
struct JSONCodec<UserMacro> {
    static Json encode(const UserMacro& macro);
    static UserMacro decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::MacroStep::Item, s, s.ref, s.times);
VEXMOOR_HASH_FIELDS(vexmoor::MacroStep::InsertPlugin, s, s.uid, s.placement);
VEXMOOR_HASH_FIELDS(vexmoor::MacroStep::Slot, s, s.action, s.slot);
VEXMOOR_HASH_FIELDS(vexmoor::MacroStep::Wait, s, s.milliseconds);
VEXMOOR_HASH_FIELDS(vexmoor::MacroStep, s, s.value);
VEXMOOR_HASH_FIELDS(vexmoor::UserMacro, m, m.id, m.name, m.steps);
