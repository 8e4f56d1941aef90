#pragma once

#include "PaletteCore/Model/JSONValue.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// A user's whole setup in one file, to move it between data folders.
struct Profile {
    Settings settings;
    Library library;
    std::vector<UserMacro> macros;
    std::vector<PluginChain> chains;
    // Usage-log lines, passed through untouched; absent when not carried.
    std::optional<std::vector<JSONValue>> usageEvents;

    static constexpr std::int64_t schemaVersion = 1;

    // Collects the folder's documents (opening their stores, so a corrupt
    // file is moved aside) and, when asked, the last `maxUsageEvents` usage
    // lines that parse.
    static Profile load(const AppPaths& paths, bool includeUsage, std::int64_t maxUsageEvents);

    // Pretty JSON with "schema" 1 and a final line feed.
    std::string encoded() const;

    // Fails with DecodingError "Not a profile" for bytes that are not a JSON
    // object or carry a non-integer "schema", with PersistenceError
    // newerSchema for schema 2 or more, and with the decoder's error for a
    // missing or wrong member.
    static Profile decode(std::string_view data);
    // Whether `error` is decode()'s "Not a profile".
    static bool isNotAProfile(const DecodingError& error);

    // Replaces the folder's documents (and, when the profile carries usage,
    // its usage log, removing the learning snapshot) all or nothing. A
    // read-only target is refused before anything is written.
    void install(const AppPaths& paths, std::int64_t maxUsageEvents) const;

    friend bool operator==(const Profile&, const Profile&) = default;
};

template <>
struct JSONCodec<Profile> {
    static Json encode(const Profile& profile);
    static Profile decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::Profile, p, p.settings, p.library, p.macros, p.chains, p.usageEvents);
