#pragma once

#include "PaletteCore/Model/ItemActions.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <optional>
#include <string>
#include <variant>

namespace vexmoor {

// A global hot key of its own that opens the palette with a text or runs
// one item directly.
struct QuickAction {
    struct OpenWithText {
        std::string text;
        friend bool operator==(const OpenWithText&, const OpenWithText&) = default;
    };
    struct Run {
        ItemRef ref;
        std::optional<PluginPlacement> placement;  // where a plug-in item goes
        std::int64_t times = 1;
        friend bool operator==(const Run&, const Run&) = default;
    };
    using Action = std::variant<OpenWithText, Run>;

    UUID id;  // its hot-key registration is keyed by it
    KeyCombo hotkey;
    Action action;

    friend bool operator==(const QuickAction&, const QuickAction&) = default;
};

// Omits a "times" of 1 and the ifEmpty mode; reads placement words leniently.
template <>
struct JSONCodec<QuickAction> {
    static Json encode(const QuickAction& action);
    static QuickAction decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::QuickAction::OpenWithText, a, a.text);
VEXMOOR_HASH_FIELDS(vexmoor::QuickAction::Run, r, r.ref, r.placement, r.times);
VEXMOOR_HASH_FIELDS(vexmoor::QuickAction, q, q.id, q.hotkey, q.action);
