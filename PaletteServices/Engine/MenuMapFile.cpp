/*
 * Splits the map's "<category>/<name>" entries into command-keyed menu paths, converts the map to
 * and from its JSON text, and hashes it. Encoding writes the current schema number next to the
 * three fields; decoding reads only the fields, so the stored schema value is not checked here,
 * and absent optional fields fall back to their defaults. The hash covers the same fields that
 * equality compares.
 */
#include "PaletteServices/Engine/MenuMapFile.hpp"

#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Support/Hashing.hpp"

namespace vexmoor {

std::unordered_map<CommandKey, std::vector<std::string>> MenuMapFile::paths() const {
    std::unordered_map<CommandKey, std::vector<std::string>> paths;
    for (const auto& [key, path] : entries) {
        const auto slash = key.find('/');
        if (slash == std::string::npos) continue;
        // The split happens at the first slash: "Edit/Undo/Redo" gives category "Edit" and name
        // "Undo/Redo", so two distinct keys never collide on one CommandKey.
        paths[CommandKey{.category = key.substr(0, slash), .name = key.substr(slash + 1)}] = path;
    }
    return paths;
}

std::string MenuMapFile::encoded() const { return SchemaJSON::encoded(*this, true); }

MenuMapFile MenuMapFile::decode(std::string_view data) { return decodeJSONText<MenuMapFile>(data); }

Json JSONCodec<MenuMapFile>::encode(const MenuMapFile& file) {
    return JSONObjectWriter()
        .set("schema", SchemaJSON::currentSchema)
        .set("builtAt", file.builtAt)
        .set("commandCount", file.commandCount)
        .set("entries", file.entries)
        .take();
}

MenuMapFile JSONCodec<MenuMapFile>::decode(const Json& json) {
    const JSONObjectReader reader(json);
    return {
        .builtAt = reader.value("builtAt", distantPast()),
        .commandCount = reader.value<std::int64_t>("commandCount", 0),
        .entries = reader.required<std::map<std::string, std::vector<std::string>>>("entries"),
    };
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::MenuMapFile>::operator()(const vexmoor::MenuMapFile& file) const noexcept {
    std::size_t seed = vexmoor::hashFields(file.builtAt.time_since_epoch().count(), file.commandCount);
    // The entries are a sorted map, so equal files feed their fields in the same order and hash
    // alike, as operator== requires.
    for (const auto& [key, path] : file.entries) vexmoor::hashField(seed, key), vexmoor::hashField(seed, path);
    return seed;
}
