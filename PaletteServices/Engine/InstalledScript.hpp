#pragma once

#include "PaletteCore/Catalog/CatalogFingerprint.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// What the installed MIDI Remote script says about itself, read back from
// the lines the generator writes at their very start. A field is absent
// when its line is missing or malformed.
struct InstalledScript {
    std::optional<std::string> hash;     // the catalog hash it was generated for
    std::optional<std::string> hotHash;  // the hash of its hot-command set
    std::optional<std::int64_t> scriptRev;
    std::optional<bool> slotViewers;

    // Reads the four fields from the script's text, the first value of each
    // winning; never fails.
    static InstalledScript fromText(std::string_view text);

    // The id → command table embedded in the script file, or nothing when
    // the file, its configuration object or its "commands" array cannot be
    // read. Elements that are not two texts are skipped.
    static std::optional<CommandIdMap> commands(const std::filesystem::path& url);
    // The same from the script's text.
    static std::optional<CommandIdMap> commandsInText(std::string_view text);

    // The script sits in Cubase's folders: a larger file is none of ours
    // and is not read.
    static constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

    // The file's text when it is a regular file of at most `maxFileBytes`
    // that reads as UTF-8; nothing otherwise.
    static std::optional<std::string> readText(const std::filesystem::path& url);

    friend bool operator==(const InstalledScript&, const InstalledScript&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::InstalledScript> {
    std::size_t operator()(const vexmoor::InstalledScript& script) const noexcept;
};
