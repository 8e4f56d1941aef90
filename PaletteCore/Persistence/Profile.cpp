/*
 * Gathers the user's settings, library, macros, chains and, on request, usage events into one
 * profile value. It encodes the profile as a single JSON document, and it decodes and installs
 * one. Loading reads each document through its store and the usage log through JSONLinesLog.
 * Decoding tells input that is not a profile at all apart from a profile of a newer schema.
 * Installing checks every target for read-only first, then hands all files to AtomicFile::write in
 * one call.
 */
#include "PaletteCore/Persistence/Profile.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"

#include <unistd.h>
#include <cerrno>

namespace vexmoor {
namespace {

// Opens the four document stores at the paths AppPaths gives; load and install both build one, so
// both use the same files.
struct Stores {
    explicit Stores(const AppPaths& paths)
        : settings(paths.settings()), library(paths.library()), macros(paths.macros()), chains(paths.chains()) {}

    DocumentStore<Settings> settings;
    DocumentStore<Library> library;
    DocumentStore<MacrosDocument> macros;
    DocumentStore<ChainsDocument> chains;
};

}  // namespace

Profile Profile::load(const AppPaths& paths, bool includeUsage, std::int64_t maxUsageEvents) {
    Stores stores(paths);
    Profile profile{.settings = stores.settings.document(),
                    .library = stores.library.document(),
                    .macros = stores.macros.document().macros,
                    .chains = stores.chains.document().chains};
    // Usage events stay raw JSON values. Lines that do not decode are dropped, and only the last
    // maxUsageEvents remain.
    if (includeUsage) profile.usageEvents = JSONLinesLog(paths.usageEvents(), maxUsageEvents).entries<JSONValue>();
    return profile;
}

std::string Profile::encoded() const { return SchemaJSON::encoded(*this, true); }

namespace {
constexpr std::string_view notAProfileText = "Not a profile";
}  // namespace

// Matches only the error built in decode: kind dataCorrupted, an empty coding path and this exact
// description. An error with any coding path does not match.
bool Profile::isNotAProfile(const DecodingError& error) {
    return error.kind() == DecodingError::Kind::dataCorrupted && error.codingPath().empty() &&
           error.description() == notAProfileText;
}

Profile Profile::decode(std::string_view data) {
    const auto notAProfile = [] {
        return DecodingError(DecodingError::Kind::dataCorrupted, std::string(notAProfileText));
    };
    Json json;
    try {
        json = parseJSONText(data);
    } catch (const DecodingError&) {
        throw notAProfile();
    }
    if (!json.is_object()) throw notAProfile();
    // A missing or null schema counts as the current one. A schema that is present but not an
    // integer means the input is not a profile.
    std::int64_t schema = schemaVersion;
    if (auto it = json.find("schema"); it != json.end() && !it->is_null()) {
        try {
            schema = fromJSON<std::int64_t>(*it);
        } catch (const DecodingError&) {
            throw notAProfile();
        }
    }
    // Checked before the members are decoded, so a newer profile fails with PersistenceError
    // rather than with whatever its members' shape would raise.
    if (schema > schemaVersion) throw PersistenceError::newerSchema(schema, schemaVersion);
    return fromJSON<Profile>(json);
}

void Profile::install(const AppPaths& paths, std::int64_t maxUsageEvents) const {
    Stores stores(paths);
    JSONLinesLog log(paths.usageEvents(), maxUsageEvents);

    // Refuse before anything changes, naming the first read-only file.
    const std::pair<bool, std::filesystem::path> targets[] = {
        {stores.settings.isReadOnly(), stores.settings.url()}, {stores.library.isReadOnly(), stores.library.url()},
        {stores.macros.isReadOnly(), stores.macros.url()},     {stores.chains.isReadOnly(), stores.chains.url()},
        {usageEvents && log.isReadOnly(), log.url()},
    };
    // The usage log is checked only when the profile carries usage events. Without them the log is
    // not written, so its read-only state does not matter.
    for (const auto& [readOnly, url] : targets)
        if (readOnly) throw PersistenceError::readOnly(url.string());

    std::vector<AtomicFile::Item> items = {
        {SchemaJSON::encoded(settings, true), paths.settings()},
        {SchemaJSON::encoded(library, true), paths.library()},
        {SchemaJSON::encoded(MacrosDocument{macros}, true), paths.macros()},
        {SchemaJSON::encoded(ChainsDocument{chains}, true), paths.chains()},
    };
    if (usageEvents) {
        // replacement writes the log's header first and keeps only the last maxUsageEvents values.
        items.push_back({log.replacement(*usageEvents), paths.usageEvents()});
        // The snapshot would otherwise outlive the log it was learned from.
        const auto snapshot = paths.usageSnapshot();
        // A missing snapshot is fine. Any other unlink failure stops the install before the files
        // are written.
        if (::unlink(snapshot.c_str()) != 0 && errno != ENOENT)
            throw PersistenceError::io("unlink", snapshot.string(), errno);
    }
    // 0600 gives read and write to the owner alone.
    AtomicFile::write(items, 0600);
}

Json JSONCodec<Profile>::encode(const Profile& p) {
    return JSONObjectWriter()
        .set("schema", Profile::schemaVersion)
        .set("settings", p.settings)
        .set("library", p.library)
        .set("macros", p.macros)
        .set("chains", p.chains)
        .setOptional("usageEvents", p.usageEvents)
        .take();
}

Profile JSONCodec<Profile>::decode(const Json& json) {
    JSONObjectReader r(json);
    // All four documents are required. usageEvents may be absent, and encode writes it through
    // setOptional.
    return {.settings = r.required<Settings>("settings"),
            .library = r.required<Library>("library"),
            .macros = r.required<std::vector<UserMacro>>("macros"),
            .chains = r.required<std::vector<PluginChain>>("chains"),
            .usageEvents = r.optional<std::vector<JSONValue>>("usageEvents")};
}

}  // namespace vexmoor
