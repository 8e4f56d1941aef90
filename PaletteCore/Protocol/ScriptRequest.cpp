#include "PaletteCore/Protocol/ScriptRequest.hpp"

#include "PaletteCore/Support/CaseText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

using Op = ScriptProtocol::Op;

std::string_view parameterName(ScriptRequest::SlotParameter parameter) {
    switch (parameter) {
        case ScriptRequest::SlotParameter::bypass:
            return "bypass";
        case ScriptRequest::SlotParameter::on:
            return "on";
        case ScriptRequest::SlotParameter::editor:
            return "editor";
    }
    return {};
}

std::string_view valueName(ScriptRequest::SlotValue value) {
    switch (value) {
        case ScriptRequest::SlotValue::off:
            return "off";
        case ScriptRequest::SlotValue::on:
            return "on";
        case ScriptRequest::SlotValue::toggle:
            return "toggle";
    }
    return {};
}

std::string placementText(const PluginPlacement& placement) {
    switch (placement.kind) {
        case PluginPlacement::Kind::afterLast:
            return "afterLast";
        case PluginPlacement::Kind::firstGap:
            return "firstGap";
        case PluginPlacement::Kind::ifEmpty:
            return CaseText("ifEmpty").add("slot", placement.slotNumber).str();
        case PluginPlacement::Kind::replace:
            return CaseText("replace").add("slot", placement.slotNumber).str();
    }
    return {};
}

template <class T, class Format>
std::string listText(const std::vector<T>& values, Format format) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += format(values[i]);
    }
    return out + "]";
}

}  // namespace

std::optional<ScriptRequest::SlotParameter> ScriptRequest::slotParameterFromRawValue(std::uint8_t raw) {
    if (raw >= allSlotParameters.size()) return std::nullopt;
    return allSlotParameters[raw];
}

std::optional<ScriptRequest::SlotValue> ScriptRequest::slotValueFromRawValue(std::uint8_t raw) {
    if (raw >= allSlotValues.size()) return std::nullopt;
    return allSlotValues[raw];
}

ScriptRequest ScriptRequest::slotAction(SlotAction action, std::int64_t slot, std::string trackGuard) {
    switch (action) {
        case SlotAction::toggleBypass:
            return slotSet(slot, SlotParameter::bypass, SlotValue::toggle, std::move(trackGuard));
        case SlotAction::toggleOn:
            return slotSet(slot, SlotParameter::on, SlotValue::toggle, std::move(trackGuard));
        case SlotAction::toggleEditor:
            return slotSet(slot, SlotParameter::editor, SlotValue::toggle, std::move(trackGuard));
        case SlotAction::clear:
            break;
    }
    return pluginClear(slot, std::move(trackGuard));
}

ScriptProtocol::Op ScriptRequest::op() const {
    static constexpr Op ops[] = {Op::run,         Op::context, Op::slots,      Op::pluginSet,
                                 Op::pluginClear, Op::slotSet, Op::pluginList, Op::availability,
                                 Op::inspect,     Op::cancel,  Op::cancel};
    static_assert(std::size(ops) == std::variant_size_v<Value>);
    return ops[value_.index()];
}

std::string ScriptRequest::description() const {
    return std::visit(
        Overloaded{
            [](const Run& r) {
                return CaseText("run").add("commandID", r.commandID).add("catalogHash", r.catalogHash).str();
            },
            [](const Context&) { return std::string("context"); },
            [](const Slots&) { return std::string("slots"); },
            [](const PluginSet& r) {
                return CaseText("pluginSet")
                    .add("uid", r.uid)
                    .raw("placement", placementText(r.placement))
                    .add("trackGuard", r.trackGuard)
                    .str();
            },
            [](const PluginClear& r) {
                return CaseText("pluginClear").add("slot", r.slot).add("trackGuard", r.trackGuard).str();
            },
            [](const SlotSet& r) {
                return CaseText("slotSet")
                    .add("slot", r.slot)
                    .raw("parameter", parameterName(r.parameter))
                    .raw("value", valueName(r.value))
                    .add("trackGuard", r.trackGuard)
                    .str();
            },
            [](const PluginList& r) { return CaseText("pluginList").add("slot", r.slot).str(); },
            [](const Availability& r) {
                return CaseText("availability")
                    .raw("commandIDs", listText(r.commandIDs, [](std::int64_t id) { return std::to_string(id); }))
                    .str();
            },
            [](const Inspect& r) { return CaseText("inspect").add("slot", r.slot).str(); },
            [](const Cancel&) { return std::string("cancel"); },
            [](const CancelTags& r) {
                return CaseText("cancelTags")
                    .raw({}, listText(r.tags, [](ScriptTag t) { return t.description(); }))
                    .str();
            },
        },
        value_);
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::ScriptRequest>::operator()(const vexmoor::ScriptRequest& request) const noexcept {
    using vexmoor::hashAppend;
    using R = vexmoor::ScriptRequest;
    std::size_t seed = request.value().index();
    const auto appendSlotFields = [&](std::int64_t slot, const std::string& trackGuard) {
        hashAppend(seed, slot);
        hashAppend(seed, trackGuard);
    };
    std::visit(vexmoor::Overloaded{
                   [&](const R::Run& r) {
                       hashAppend(seed, r.commandID);
                       hashAppend(seed, r.catalogHash);
                   },
                   [&](const R::PluginSet& r) {
                       hashAppend(seed, r.uid);
                       hashAppend(seed, static_cast<int>(r.placement.kind));
                       hashAppend(seed, r.placement.slot().value_or(0));
                       hashAppend(seed, r.trackGuard);
                   },
                   [&](const R::PluginClear& r) { appendSlotFields(r.slot, r.trackGuard); },
                   [&](const R::SlotSet& r) {
                       appendSlotFields(r.slot, r.trackGuard);
                       hashAppend(seed, static_cast<int>(r.parameter));
                       hashAppend(seed, static_cast<int>(r.value));
                   },
                   [&](const R::PluginList& r) { hashAppend(seed, r.slot); },
                   [&](const R::Availability& r) {
                       for (auto id : r.commandIDs) hashAppend(seed, id);
                   },
                   [&](const R::Inspect& r) { hashAppend(seed, r.slot); },
                   [&](const R::CancelTags& r) {
                       for (auto tag : r.tags) hashAppend(seed, tag);
                   },
                   [](const auto&) {},
               },
               request.value());
    return seed;
}
