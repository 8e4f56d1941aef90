#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/QuickAction.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {
namespace {

DecodingError corrupted(std::string_view key, std::string description) {
    return DecodingError(DecodingError::Kind::dataCorrupted, std::move(description), std::string(key));
}

// The "slot" of a placement as an integer, or nothing when it is missing or
// not an integer (the caller then reads it as a word).
std::optional<std::int64_t> integerSlot(const JSONObjectReader& r) {
    const Json* value = r.find("slot");
    if (!value || value->is_null()) return std::nullopt;
    try {
        return fromJSON<std::int64_t>(*value);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Writes "slot" and, where `writeIfEmptyMode` or the case asks, "mode".
void writePlacement(JSONObjectWriter& w, const PluginPlacement& p, bool writeIfEmptyMode) {
    switch (p.kind) {
        case PluginPlacement::Kind::afterLast:
            w.set("slot", std::string("afterLast"));
            break;
        case PluginPlacement::Kind::firstGap:
            w.set("slot", std::string("firstGap"));
            break;
        case PluginPlacement::Kind::ifEmpty:
            w.set("slot", p.slotNumber);
            if (writeIfEmptyMode) w.set("mode", std::string("ifEmpty"));
            break;
        case PluginPlacement::Kind::replace:
            w.set("slot", p.slotNumber).set("mode", std::string("replace"));
            break;
    }
}

PluginPlacement readStepPlacement(const JSONObjectReader& r) {
    if (auto slot = integerSlot(r)) {
        const auto mode = r.optional<std::string>("mode").value_or("ifEmpty");
        if (mode == "ifEmpty") return PluginPlacement::ifEmpty(*slot);
        if (mode == "replace") return PluginPlacement::replace(*slot);
        throw corrupted("mode", "Unknown plug-in mode " + mode);
    }
    const auto word = r.required<std::string>("slot");
    if (word == "afterLast") return PluginPlacement::afterLast();
    if (word == "firstGap") return PluginPlacement::firstGap();
    throw corrupted("slot", "Unknown slot target " + word);
}

std::optional<PluginPlacement> readQuickActionPlacement(const JSONObjectReader& r) {
    if (auto slot = integerSlot(r)) {
        return r.optional<std::string>("mode") == "replace" ? PluginPlacement::replace(*slot)
                                                            : PluginPlacement::ifEmpty(*slot);
    }
    const auto word = r.optional<std::string>("slot");
    if (!word) return std::nullopt;
    return *word == "firstGap" ? PluginPlacement::firstGap() : PluginPlacement::afterLast();
}

}  // namespace

Json JSONCodec<MacroStep>::encode(const MacroStep& step) {
    JSONObjectWriter w;
    std::visit(Overloaded{
                   [&](const MacroStep::Item& s) {
                       w.set("type", std::string("item")).set("ref", s.ref).set("times", s.times);
                   },
                   [&](const MacroStep::InsertPlugin& s) {
                       w.set("type", std::string("plugin")).set("uid", s.uid);
                       writePlacement(w, s.placement, true);
                   },
                   [&](const MacroStep::Slot& s) {
                       w.set("type", std::string("slot")).set("action", s.action).set("slot", s.slot);
                   },
                   [&](const MacroStep::Wait& s) { w.set("type", std::string("wait")).set("ms", s.milliseconds); },
               },
               step.value);
    return w.take();
}

MacroStep JSONCodec<MacroStep>::decode(const Json& json) {
    JSONObjectReader r(json);
    const auto type = r.required<std::string>("type");
    if (type == "item") {
        // One statement each: the order of function arguments is unspecified,
        // and a bad "ref" must be the error reported before a bad "times".
        auto ref = r.required<ItemRef>("ref");
        return MacroStep::item(std::move(ref), r.value<std::int64_t>("times", 1));
    }
    if (type == "plugin") {
        auto uid = r.required<std::string>("uid");
        return MacroStep::plugin(std::move(uid), readStepPlacement(r));
    }
    if (type == "slot") {
        const auto action = r.required<SlotAction>("action");
        return MacroStep::slot(action, r.required<std::int64_t>("slot"));
    }
    if (type == "wait") return MacroStep::wait(r.required<std::int64_t>("ms"));
    throw corrupted("type", "Unknown macro step type " + type);
}

Json JSONCodec<UserMacro>::encode(const UserMacro& macro) {
    return JSONObjectWriter().set("id", macro.id).set("name", macro.name).set("steps", macro.steps).take();
}

UserMacro JSONCodec<UserMacro>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.id = r.required<UUID>("id"),
            .name = r.required<std::string>("name"),
            .steps = r.required<std::vector<MacroStep>>("steps")};
}

Json JSONCodec<PluginChain>::encode(const PluginChain& chain) {
    return JSONObjectWriter().set("id", chain.id).set("name", chain.name).set("uids", chain.uids).take();
}

PluginChain JSONCodec<PluginChain>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.id = r.required<UUID>("id"),
            .name = r.required<std::string>("name"),
            .uids = r.required<std::vector<std::string>>("uids")};
}

Json JSONCodec<QuickAction>::encode(const QuickAction& quick) {
    JSONObjectWriter action;
    std::visit(Overloaded{
                   [&](const QuickAction::OpenWithText& a) {
                       action.set("type", std::string("openWithText")).set("text", a.text);
                   },
                   [&](const QuickAction::Run& a) {
                       action.set("type", std::string("run")).set("ref", a.ref);
                       if (a.placement) writePlacement(action, *a.placement, false);
                       if (a.times != 1) action.set("times", a.times);
                   },
               },
               quick.action);
    return JSONObjectWriter().set("id", quick.id).set("hotkey", quick.hotkey).set("action", action.take()).take();
}

QuickAction JSONCodec<QuickAction>::decode(const Json& json) {
    JSONObjectReader r(json);
    QuickAction quick{.id = r.required<UUID>("id"), .hotkey = r.required<KeyCombo>("hotkey")};
    const auto actionJSON = r.required<Json>("action");
    try {
        JSONObjectReader a(actionJSON);
        const auto type = a.required<std::string>("type");
        if (type == "openWithText") {
            quick.action = QuickAction::OpenWithText{a.required<std::string>("text")};
        } else if (type == "run") {
            auto placement = readQuickActionPlacement(a);
            auto ref = a.required<ItemRef>("ref");
            quick.action = QuickAction::Run{std::move(ref), placement, a.value<std::int64_t>("times", 1)};
        } else {
            throw corrupted("type", "Unknown quick action type " + type);
        }
    } catch (const DecodingError& e) {
        throw e.within("action");
    }
    return quick;
}

}  // namespace vexmoor
