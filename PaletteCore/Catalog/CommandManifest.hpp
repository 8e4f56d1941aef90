#pragma once

#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vexmoor {

// The ids baked into one generated script, with what identifies that script.
// Stored as "manifests/<hash>.json" so that a script generated from an
// earlier catalog can still be spoken to. A value: nothing changes after it
// is made.
struct CommandManifest {
    static constexpr std::int64_t currentSchema = 1;
    // The largest manifest file read: the ids of at most 8192 commands
    // (CommandRegistry::idLimit), each key at most two 4 KiB names, stay
    // below it. A larger file or anything but a regular file is skipped.
    static constexpr std::size_t maxFileBytes = std::size_t{128} << 20;

    std::int64_t schema = currentSchema;
    std::string hash;  // fingerprint of `commands` when made; kept as stored when read
    std::int64_t proto = 0;
    std::int64_t scriptRev = 0;
    std::int64_t bankSize = 0;
    CubaseProduct product = CubaseProduct::cubase;
    std::string cubaseVersion;
    Date createdAt{};  // whole seconds
    CommandIdMap commands;
    // Derived from `commands`, never stored: a command under several ids
    // resolves to the smallest.
    std::unordered_map<CommandKey, std::int64_t> idsByKey;

    // Schema 1, the fingerprint of `commands` as hash, `createdAt` floored
    // to the second.
    static CommandManifest make(CommandIdMap commands, std::int64_t proto, std::int64_t scriptRev,
                                std::int64_t bankSize, CubaseProduct product, std::string cubaseVersion,
                                Date createdAt);

    std::optional<std::int64_t> resolve(const CommandKey& key) const;
    // nullptr when the id is not in this manifest.
    const CommandKey* key(std::int64_t id) const;

    // Compact, sorted keys, "/" escaped, no final line feed.
    std::string encoded() const;
    // Fails with the decoder's DecodingError; see JSONCodec<CommandManifest>.
    static CommandManifest decode(std::string_view data);

    friend bool operator==(const CommandManifest&, const CommandManifest&) = default;
};

// {"bankSize", "commands": {"<id>": "<category>/<name>"}, "createdAt",
// "cubaseVersion", "hash", "product", "proto", "schema", "scriptRev"}, all
// required. Neither the schema, the hash nor the protocol fields are checked.
template <>
struct JSONCodec<CommandManifest> {
    static Json encode(const CommandManifest& manifest);
    static CommandManifest decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CommandManifest, m, m.schema, m.hash, m.proto, m.scriptRev, m.bankSize, m.product,
                    m.cubaseVersion, m.createdAt, m.commands, m.idsByKey);
