#include "PaletteCore/Model/CommandKey.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {

bool operator==(const CommandKey& a, const CommandKey& b) {
    return unicode::equal(a.category, b.category) && unicode::equal(a.name, b.name);
}

bool operator<(const CommandKey& a, const CommandKey& b) {
    if (int c = unicode::compare(a.category, b.category)) return c < 0;
    return unicode::compare(a.name, b.name) < 0;
}

CommandKind commandKind(std::string_view category) {
    if (category == "Macro") return CommandKind::cubaseMacro;
    if (category == "Process Logical Preset") return CommandKind::logicalPreset;
    if (category == "Process Project Logical Editor") return CommandKind::projectLogicalPreset;
    if (category == "Process Plug-in") return CommandKind::processPlugin;
    return CommandKind::command;
}

Json JSONCodec<CommandKey>::encode(const CommandKey& key) {
    return JSONObjectWriter().set("category", key.category).set("name", key.name).take();
}

CommandKey JSONCodec<CommandKey>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.category = r.required<std::string>("category"), .name = r.required<std::string>("name")};
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CommandKey>::operator()(const vexmoor::CommandKey& key) const {
    std::size_t seed = vexmoor::unicode::hash(key.category);
    vexmoor::hashCombine(seed, vexmoor::unicode::hash(key.name));
    return seed;
}
