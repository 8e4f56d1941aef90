#pragma once

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <string>
#include <vector>

namespace vexmoor {

// Plug-ins inserted together, in order; repeats are allowed.
struct PluginChain {
    UUID id;  // the item reference chn:<id> names it
    std::string name;
    std::vector<std::string> uids;

    friend bool operator==(const PluginChain&, const PluginChain&) = default;
};

template <>
struct JSONCodec<PluginChain> {
    static Json encode(const PluginChain& chain);
    static PluginChain decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::PluginChain, c, c.id, c.name, c.uids);
