/*
 * Gives CubaseMacro its JSON form and gives the document types std::hash specializations. Each
 * hash folds a leading value with every element of its vectors.
 */
#include "PaletteCore/Catalog/KeyCommandsDocument.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Json JSONCodec<CubaseMacro>::encode(const CubaseMacro& macro) {
    return JSONObjectWriter().set("name", macro.name).set("steps", macro.steps).take();
}

CubaseMacro JSONCodec<CubaseMacro>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.name = r.required<std::string>("name"), .steps = r.required<std::vector<CommandKey>>("steps")};
}

}  // namespace vexmoor

namespace {

template <class T>
void hashAll(std::size_t& seed, const std::vector<T>& values) {
    // The length goes in first, so moving an element between the commands and macros vectors
    // changes the hash.
    vexmoor::hashCombine(seed, values.size());
    for (const auto& v : values) vexmoor::hashAppend(seed, v);
}

}  // namespace

std::size_t std::hash<vexmoor::KeyCommandEntry>::operator()(const vexmoor::KeyCommandEntry& entry) const {
    std::size_t seed = std::hash<vexmoor::CommandKey>{}(entry.key);
    hashAll(seed, entry.keys);
    return seed;
}

std::size_t std::hash<vexmoor::CubaseMacro>::operator()(const vexmoor::CubaseMacro& macro) const {
    std::size_t seed = std::hash<std::string>{}(macro.name);
    hashAll(seed, macro.steps);
    return seed;
}

std::size_t std::hash<vexmoor::KeyCommandsDocument>::operator()(
    const vexmoor::KeyCommandsDocument& document) const {
    std::size_t seed = 0;
    hashAll(seed, document.commands);
    hashAll(seed, document.macros);
    // The skipped count is hashed too, so documents differing only in it hash apart.
    vexmoor::hashAppend(seed, document.skippedEntries);
    return seed;
}
