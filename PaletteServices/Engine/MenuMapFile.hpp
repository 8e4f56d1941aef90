#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// Which Cubase menu path runs which key command, for one product, version
// and language: "menumap-<product>-<major>-<language>.json" in the data
// folder.
struct MenuMapFile {
    // The largest map file read: a menu path for each of at most 8192
    // commands, a few short titles each, stays far below it. A larger file
    // or anything but a regular file is no map.
    static constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

    Date builtAt = distantPast();
    std::int64_t commandCount = 0;  // commands considered, mapped or not
    // "<category>/<name>" → the menu titles from the menu bar down to the item.
    std::map<std::string, std::vector<std::string>> entries;

    // The entries by command: a key is split at its first "/", so the name
    // keeps any further "/"; a key without one is left out.
    std::unordered_map<CommandKey, std::vector<std::string>> paths() const;

    // Pretty, sorted keys, slashes unescaped, a final line feed: the file's bytes.
    std::string encoded() const;
    // Fails with DecodingError.
    static MenuMapFile decode(std::string_view data);

    friend bool operator==(const MenuMapFile&, const MenuMapFile&) = default;
};

// {"builtAt", "commandCount", "entries", "schema": 1}. "builtAt" absent reads
// as the distant past and "commandCount" as 0; "entries" is required.
template <>
struct JSONCodec<MenuMapFile> {
    static Json encode(const MenuMapFile& file);
    static MenuMapFile decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::MenuMapFile> {
    std::size_t operator()(const vexmoor::MenuMapFile& file) const noexcept;
};
