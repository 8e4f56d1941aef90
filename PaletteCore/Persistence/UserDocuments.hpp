#pragma once

#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <vector>

namespace vexmoor {

// "macros.json": the user's macros in the user's order.
struct MacrosDocument {
    std::vector<UserMacro> macros;

    static constexpr std::int64_t schemaVersion = 1;
    static MacrosDocument empty() { return {}; }
    friend bool operator==(const MacrosDocument&, const MacrosDocument&) = default;
};

// "chains.json": the user's plug-in chains in the user's order.
struct ChainsDocument {
    std::vector<PluginChain> chains;

    static constexpr std::int64_t schemaVersion = 1;
    static ChainsDocument empty() { return {}; }
    friend bool operator==(const ChainsDocument&, const ChainsDocument&) = default;
};

template <>
struct JSONCodec<MacrosDocument> {
    static Json encode(const MacrosDocument& d) {
        return JSONObjectWriter().set("schema", MacrosDocument::schemaVersion).set("macros", d.macros).take();
    }
    static MacrosDocument decode(const Json& json) {
        return {JSONObjectReader(json).value("macros", std::vector<UserMacro>{})};
    }
};

template <>
struct JSONCodec<ChainsDocument> {
    static Json encode(const ChainsDocument& d) {
        return JSONObjectWriter().set("schema", ChainsDocument::schemaVersion).set("chains", d.chains).take();
    }
    static ChainsDocument decode(const Json& json) {
        return {JSONObjectReader(json).value("chains", std::vector<PluginChain>{})};
    }
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::MacrosDocument, d, d.macros);
VEXMOOR_HASH_FIELDS(vexmoor::ChainsDocument, d, d.chains);
