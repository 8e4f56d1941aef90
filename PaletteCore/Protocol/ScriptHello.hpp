#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexmoor {

// The script's identity and capabilities, sent as "hello" when Cubase loads
// it and as "pong" in answer to a ping. Every field is optional on the wire.
struct ScriptHello {
    std::optional<std::int64_t> proto;
    std::optional<std::int64_t> scriptRev;
    // Catalog hash the script was generated for.
    std::optional<std::string> hash;
    // Fingerprint of the script's hot command set.
    std::optional<std::string> hot;
    std::optional<std::int64_t> commands;
    std::optional<std::int64_t> maxId;
    std::optional<std::int64_t> bankSize;
    std::optional<std::int64_t> insertSlots;
    std::set<std::string> features;  // e.g. "slotViewers", "pluginManager"
    std::optional<std::string> app;
    std::optional<std::string> version;
    // Command ids the script failed to bind, in order.
    std::vector<std::int64_t> bindErrors;

    // A script reporting a higher protocol also speaks ours.
    bool speaksCurrentProtocol() const;
    // Missing or older protocol or template revision. Independent of
    // `speaksCurrentProtocol`: proto 2 with scriptRev 2 is both.
    bool isOutdated() const;

    friend bool operator==(const ScriptHello&, const ScriptHello&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptHello> {
    std::size_t operator()(const vexmoor::ScriptHello& h) const noexcept {
        return vexmoor::hashFields(h.proto, h.scriptRev, h.hash, h.hot, h.commands, h.maxId, h.bankSize, h.insertSlots,
                                   h.features, h.app, h.version, h.bindErrors);
    }
};
