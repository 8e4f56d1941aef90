#pragma once

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <string>
#include <vector>

namespace vexmoor {

// One of the user's plug-in collections in Cubase.
struct PluginCollection {
    std::string name;
    std::string type;               // as Cubase writes it; empty when the file gives none
    std::vector<std::string> uids;  // class ids in file order

    // Upper-cases every uid; values read from JSON stay as written.
    static PluginCollection make(std::string name, std::string type, std::vector<std::string> uids);

    friend bool operator==(const PluginCollection&, const PluginCollection&) = default;
};

template <>
struct JSONCodec<PluginCollection> {
    static Json encode(const PluginCollection& c);
    static PluginCollection decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::PluginCollection, c, c.name, c.type, c.uids);
