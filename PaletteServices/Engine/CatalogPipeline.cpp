/*
 * Loads one target's command catalog, either from a cache file whose recorded source identities
 * still match the preference files, or by parsing those files again. A parse reads the plug-in
 * caches and the key commands file, reconciles the commands with a stored id registry under an
 * exclusive lock, builds the catalog, then writes the cache, a search snapshot for offline
 * searches, and a command manifest. Failures that do not stop the build are logged and collected
 * as user-facing sentences in the build's failures. A failure of the key commands file or the
 * registry gives a failed build that keeps a fallback catalog.
 */
#include "PaletteServices/Engine/CatalogPipeline.hpp"

#include "PaletteCore/CLI/OfflineSearch.hpp"
#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/FileIdentity.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Persistence/StagedFileSweep.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/System/Log.hpp"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vexmoor::CatalogPipeline {
namespace fs = std::filesystem;

namespace {

// Lowercases ASCII letters only, for the registry and cache file names; any other bytes are left
// as they are.
std::string lowerName(CubaseProduct product) {
    std::string name(toString(product));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

std::string description(const std::exception& error) { return error.what(); }

// Rethrows the stored exception to reach its message; an exception not derived from std::exception
// gives a fixed phrase.
std::string description(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return description(e);
    } catch (...) {
        return "unknown error";
    }
}

// A read that failed with `errorNumber`, as the readers throw it.
std::exception_ptr readError(const fs::path& url, int errorNumber) {
    // Captures what throwReadError throws, so that callers can carry a read error the same way as
    // a parse failure.
    try {
        fileio::throwReadError(url, errorNumber);
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// The paths of every catalog source, in the order catalogSources gives them; used both to snapshot
// identities and to check the cache.
std::vector<std::string> sourcePaths(const CubasePreferenceFiles& files) {
    std::vector<std::string> paths;
    for (const auto& url : files.catalogSources()) paths.push_back(url.string());
    return paths;
}

void logSkipped(std::string_view source, std::int64_t count) {
    // For a count of 3 this logs "<source>: skipped 3 entries with a field over …"; a count of 1
    // uses "entry", and zero logs nothing.
    if (count == 0) return;
    logger().error(std::string(source) + ": skipped " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
                   " with a field over " + std::to_string(CubaseFiles::maxFieldBytes) + " bytes");
}

// A source read whole and parsed: the parse's value, or that the file is
// missing, or why it could not be read or parsed.
template <class T>
struct Parsed {
    std::optional<T> value;
    // Set only for ENOENT; value and failure both stay empty then.
    bool missing = false;
    std::exception_ptr failure;  // without a value, unless missing
};

template <class Parse>
auto readParsed(const fs::path& url, Parse parse) -> Parsed<decltype(parse(std::string_view()))> {
    // Reads at most maxSourceBytes; only ENOENT counts as missing, and every other errno becomes a
    // failure holding the readers' own exception.
    const auto contents = fileio::readBoundedFile(url, maxSourceBytes);
    if (contents.errorNumber == ENOENT) return {.missing = true};
    if (contents.errorNumber != 0) return {.failure = readError(url, contents.errorNumber)};
    try {
        // Parse exceptions are captured and not passed on, so one bad source does not end the
        // build.
        return {.value = parse(std::string_view(contents.data))};
    } catch (...) {
        return {.failure = std::current_exception()};
    }
}

// Absent sources give nothing. One that cannot be read or parsed gives
// nothing too: logged, and said in `failures`.
template <class Parse>
auto read(const std::optional<fs::path>& url, Parse parse, std::vector<std::string>& failures)
    -> std::optional<decltype(parse(std::string_view()))> {
    // No path was resolved for this source, so there is nothing to read and nothing to report.
    if (!url) return std::nullopt;
    auto parsed = readParsed(*url, parse);
    // Gone since its folder was listed: as if it had never been there.
    if (parsed.value || parsed.missing) return std::move(parsed.value);
    logger().error(url->filename().string() + " unreadable: " + description(parsed.failure));
    // failures gets the user-facing sentence, while the log line above keeps the raw message.
    failures.push_back(ErrorText::describe(parsed.failure));
    return std::nullopt;
}

PluginSources parsePlugins(const CubasePreferenceFiles& files, std::vector<std::string>& failures) {
    namespace P = PluginCacheParser;
    PluginSources sources;
    // An absent or failed source becomes a default-constructed value of its parse result type, so
    // every plug-in source field is set, possibly empty.
    const auto parsed = [&](const std::optional<fs::path>& url, auto parse) {
        return read(url, parse, failures).value_or(decltype(parse(std::string_view())){});
    };
    sources.vst3 = parsed(files.vst3Plugins, P::parseVST3Cache);
    sources.modules = parsed(files.moduleCache, P::parseModuleCache);
    sources.vst2 = parsed(files.vst2Infos, P::parseVST2Infos);
    sources.fallbackNames = parsed(files.plugInfoV4, P::parsePlugInfoV4);
    sources.vst3Blocklist = parsed(files.vst3Blocklist, P::parseVST3Blocklist);
    sources.vst2Blacklist = parsed(files.vst2Blacklist, P::parseVST2Blacklist);
    sources.collections = parsed(files.pluginManager, P::parsePluginManager);
    // Entries with overlong fields are dropped once all sources are in, and their count is logged.
    logSkipped("plug-in caches", sources.dropOverlongEntries());
    return sources;
}

// Returns a cache only if it decodes and its schema is not newer than this program's; anything
// else leads to a rebuild.
std::optional<CatalogCache> loadCache(const fs::path& url) {
    const auto contents = fileio::readBoundedFile(url, CatalogCache::maxFileBytes);
    // No cache yet, or no data folder: the build that follows says why.
    if (contents.errorNumber == ENOENT || contents.errorNumber == ENOTDIR) return std::nullopt;
    // Any other read error is logged with the errno's message but still only leads to a rebuild.
    if (contents.errorNumber != 0) {
        logger().error("catalog cache unreadable, rebuilding: " + url.filename().string() + ": " +
                       std::generic_category().message(contents.errorNumber));
        return std::nullopt;
    }
    try {
        auto cache = CatalogCache::decode(contents.data);
        // An older schema is accepted; a newer one falls through to the same log line as a failed
        // decode.
        if (cache.schema <= CatalogCache::currentSchema) return cache;
    } catch (const std::exception&) {
        // Reported below like a newer schema.
    }
    logger().error("catalog cache unreadable, rebuilding: " + url.filename().string());
    return std::nullopt;
}

// Builds a map from path to identity out of what the cache recorded and compares it with a fresh
// snapshot of the current sources; the cache is current when changedPaths finds nothing.
// try_emplace keeps the first record of a path listed twice.
bool isCurrent(const CatalogCache& cache, const CubasePreferenceFiles& files) {
    std::map<std::string, FileIdentity> saved;
    for (const auto& source : cache.sources)
        saved.try_emplace(source.path, FileIdentity{.inode = source.inode, .size = source.size, .mtime = source.mtime});
    return FileIdentity::changedPaths(saved, FileIdentity::snapshot(sourcePaths(files))).empty();
}

CommandManifest catalogManifest(const Catalog& catalog, const CatalogTarget& target, Date now) {
    CommandIdMap commands;
    // Maps each command id to its key, where the first occurrence wins for a repeated id.
    for (const auto& command : catalog.commands) commands.try_emplace(command.id, command.key);
    return GeneratedScript::manifest(std::move(commands), target, now);
}

void ensureManifest(const Catalog& catalog, const CatalogTarget& target, const AppPaths& paths, Date now,
                    std::vector<std::string>& failures) {
    // A failed manifest write is recorded in failures but never fails the build.
    if (auto failure = ensure(catalogManifest(catalog, target, now), paths)) failures.push_back(std::move(*failure));
}

std::vector<CommandManifest> loadManifests(const AppPaths& paths) {
    std::vector<CommandManifest> manifests;
    std::error_code error;
    fs::directory_iterator it(paths.manifestsDirectory(), error);
    // A missing or unlistable manifests folder gives no manifests.
    if (error) return manifests;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        // An iteration error ends the listing and keeps what was read so far.
        if (error) break;
        const auto& url = it->path();
        // Dot-files and anything without a .json extension are skipped.
        if (url.filename().string().starts_with(".") || url.extension() != ".json") continue;
        const auto contents = fileio::readBoundedFile(url, CommandManifest::maxFileBytes);
        // Unreadable manifests are skipped silently, like ones that do not decode.
        if (contents.errorNumber != 0) continue;
        try {
            manifests.push_back(CommandManifest::decode(contents.data));
        } catch (const std::exception&) {
            // Skipped without a word: other manifests may still recover ids.
        }
    }
    return manifests;
}

CommandRegistry rebuiltRegistry(CubaseProduct product, const AppPaths& paths,
                                const std::optional<fs::path>& installedScript, Date now) {
    auto manifests = loadManifests(paths);
    // Manifests of other products cannot supply ids for this one.
    std::erase_if(manifests, [&](const CommandManifest& m) { return m.product != product; });
    std::optional<CommandIdMap> scriptIDs;
    if (installedScript) scriptIDs = InstalledScript::commands(*installedScript);
    // Recovery runs only when there is some source of ids; with none, a new empty registry for the
    // product is returned.
    if (scriptIDs || !manifests.empty()) return CommandRegistry::recover(product, manifests, scriptIDs, now);
    return CommandRegistry(product);
}

struct LoadedRegistry {
    CommandRegistry registry;
    // Tells the caller not to write the registry back, so that a file this program could not read,
    // or whose schema is newer, is not overwritten.
    bool isReadOnly = false;
};

LoadedRegistry loadRegistry(CubaseProduct product, const AppPaths& paths,
                            const std::optional<fs::path>& installedScript, Date now) {
    const auto url = paths.registry(lowerName(product));
    const auto rebuilt = [&] { return rebuiltRegistry(product, paths, installedScript, now); };
    const auto contents = fileio::readBoundedFile(url, CommandRegistry::maxFileBytes);
    // No registry yet: recover one, which the caller then writes as usual.
    if (contents.errorNumber == ENOENT) return {rebuilt(), false};
    // Any other read error makes the result read-only, so the unread file is not replaced by a
    // recovered one.
    if (contents.errorNumber != 0) {
        logger().error("registry unreadable (errno " + std::to_string(contents.errorNumber) + ", " +
                       fileio::readFailure(contents.errorNumber) + "): read-only");
        return {rebuilt(), true};
    }
    // The schema is read on its own, so that a file too new to decode is still seen as newer and
    // not as corrupt.
    const auto schema = SchemaJSON::schema(contents.data);
    std::optional<CommandRegistry> decoded;
    if (schema) {
        try {
            decoded = CommandRegistry::decode(contents.data);
        } catch (const std::exception&) {
            // Corrupt, or newer and no longer readable: rebuilt below.
        }
    }
    // A newer file is never overwritten or moved aside: its decoded registry is used if it matches
    // the product, else a recovered one, and both are read-only.
    if (schema && *schema > SchemaJSON::currentSchema) {
        logger().error("registry has schema " + std::to_string(*schema) + ": read-only");
        if (decoded && decoded->product() == product) return {std::move(*decoded), true};
        return {rebuilt(), true};
    }
    if (decoded && decoded->product() == product) return {std::move(*decoded), false};
    // Corrupt, or another product's: kept aside, replaced by this parse.
    logger().error("registry corrupt, recovering from manifests");
    // Moving the file aside keeps its contents before the rebuilt registry is written to the same
    // path.
    SchemaJSON::moveAside(url);
    return {rebuilt(), false};
}

CatalogBuild failedBuild(const std::optional<Catalog>& fallback, std::string message, bool hasPluginCaches,
                         const CubasePreferenceFiles& files, std::vector<std::string> failures, Date now) {
    // Keeps the fallback catalog, or an empty one, and the failures gathered so far; the message
    // becomes the failed state.
    return {
        .catalog = fallback.value_or(Catalog::empty()),
        .state = CatalogStatus::State::failed(std::move(message)),
        .hasPluginCaches = hasPluginCaches,
        .renames = {},
        .builtAt = now,
        .fromCache = false,
        .files = files,
        .installedScript = std::nullopt,
        .failures = std::move(failures),
    };
}

// What offline `find` reads instead of indexing the cache just written,
// made from the cache's own bytes as the tool would decode them and named
// by the file `written` as it was put in place: another writer's cache
// renamed over it since is another file. One that is not written leaves the
// tool slower, never wrong.
void writeSearchSnapshot(const AppPaths& paths, SearchSnapshot::Source written, std::string_view cache, Date now) {
    const auto file = paths.searchSnapshot();
    // No snapshot file for these paths, so nothing is written.
    if (!file) return;
    // The staged copies of writers ended mid-write, the tool's too.
    logStagedSweep(StagedFileSweep::inCacheFolder(paths, now), logger());
    // Any exception here is only logged, because the cache itself is already in place.
    try {
        const auto menuMap = menuMapOffer();
        const auto origin = SearchSnapshot::Origin::current(paths, std::move(written), menuMap);
        // Decodes the bytes just written, so the snapshot reflects what a reader of the cache file
        // would get.
        const Catalog catalog = CatalogCache::decode(cache).catalog;
        const Ranker ranker = OfflineSearch::ranker(catalog, OfflineSearch::Documents::load(paths), now, menuMap);
        SearchSnapshot::write(*file, paths, origin, ranker, catalog);
    } catch (const std::exception& e) {
        logger().error("search snapshot not written: " + description(e));
    }
}

CatalogBuild parse(const CatalogTarget& target, const CubasePreferenceFiles& files, const AppPaths& paths,
                   const std::optional<Catalog>& fallback, const fs::path& cacheURL, bool hasPluginCaches,
                   const std::optional<fs::path>& installedScript, Date now) {
    // Taken before anything is read: a source rewritten during the parse
    // makes the new cache stale.
    const auto identities = FileIdentity::snapshot(sourcePaths(files));
    std::vector<std::string> failures;
    const auto plugins = parsePlugins(files, failures);

    auto keyCommands =
        readParsed(files.keyCommands, [](std::string_view data) { return KeyCommandsParser::parse(data); });
    if (keyCommands.missing) {
        // A missing key commands file is not a failure: the earlier commands and fingerprint are
        // kept, plug-ins come from this read, and no cache or manifest is written.
        const Catalog& kept = fallback ? *fallback : Catalog::empty();
        return {
            .catalog = {.commands = kept.commands,
                        .plugins = plugins.merged(),
                        .collections = plugins.collections,
                        .fingerprint = kept.fingerprint},
            .state = CatalogStatus::State::missing(),
            .hasPluginCaches = hasPluginCaches,
            .renames = {},
            .builtAt = now,
            .fromCache = false,
            .files = files,
            .installedScript = std::nullopt,
            .failures = std::move(failures),
        };
    }
    const std::optional<KeyCommandsDocument>& document = keyCommands.value;
    if (!document) {
        // The status carries the user's words; the log keeps the error's own.
        logger().error("Key Commands.xml unreadable: " + description(keyCommands.failure));
        return failedBuild(fallback, ErrorText::describe(keyCommands.failure), hasPluginCaches, files,
                           std::move(failures), now);
    }
    // Entries the parser dropped for overlong fields are counted in the log.
    logSkipped("Key Commands.xml", document->skippedEntries);

    std::optional<CommandRegistry> registry;
    RegistryChanges changes;
    try {
        // The root folder has to exist before the lock file inside it can be taken.
        paths.createRoot();
        // The lock covers loading, reconciling and writing the registry, so these steps are not
        // interleaved with another holder of the same lock.
        FileLock::withExclusiveLock(paths.registryLock(), true, [&] {
            auto loaded = loadRegistry(target.product, paths, installedScript, now);
            // Reconciling gives the document's commands their ids and reports macro renames, which
            // the build returns.
            changes = loaded.registry.reconcile(*document, now);
            const auto url = paths.registry(lowerName(target.product));
            if (loaded.isReadOnly)
                // The ids hold for this build; new ones are not kept for the next.
                failures.push_back(ErrorText::describe(PersistenceError::readOnly(url.string())));
            else
                AtomicFile::write(loaded.registry.encoded(), url, 0600);
            registry = std::move(loaded.registry);
        });
    } catch (const std::exception& e) {
        logger().error("registry: " + description(e));
        return failedBuild(fallback, ErrorText::describe(e), hasPluginCaches, files, std::move(failures), now);
    }

    // Built from the parsed document, the plug-in sources and the reconciled registry.
    Catalog catalog = CatalogBuilder::build(*document, plugins, *registry);

    std::vector<CatalogCache::Source> sources;
    for (const auto& [path, identity] : identities)  // a std::map: ascending paths
        sources.push_back({.path = path, .inode = identity.inode, .mtime = identity.mtime, .size = identity.size});
    try {
        // The cache records the identities taken before reading, so a source changed during the
        // parse does not match on the next load and forces another parse.
        const std::string cache = CatalogCache::make(catalog, std::move(sources)).encoded();
        // The stat of the file as written identifies it in the search snapshot.
        const struct stat written = AtomicFile::write(cache, cacheURL, 0600);
        writeSearchSnapshot(paths, SearchSnapshot::Source::of(cacheURL.filename().string(), written), cache, now);
    } catch (const std::exception& e) {
        // A failed cache write leaves the state ok; the next load simply parses again.
        logger().error("catalog cache not written: " + description(e));
        failures.push_back(ErrorText::describe(e));
    }
    // The manifest is ensured whether or not the cache was written.
    ensureManifest(catalog, target, paths, now, failures);

    return {
        .catalog = std::move(catalog),
        .state = CatalogStatus::State::ok(),
        .hasPluginCaches = hasPluginCaches,
        .renames = std::move(changes.macroRenames),
        .builtAt = now,
        .fromCache = false,
        .files = files,
        .installedScript = std::nullopt,
        .failures = std::move(failures),
    };
}

}  // namespace

SearchIndexFactory::MenuMapOffer menuMapOffer() {
    // Whether the menu map is offered follows from whether Accessibility permission is offered.
    return SearchIndexFactory::menuMapOffer(AccessibilityPermission::isOffered());
}

const Log& logger() {
    // One function-local logger, shared by all calls and created on first use.
    static const Log log("catalog");
    return log;
}

CatalogBuild load(const CatalogTarget& target, const AppPaths& paths, const DirectoryListing& listing,
                  const std::optional<Catalog>& fallback, bool forceParse,
                  const std::optional<fs::path>& installedScript, Date now) {
    const auto files =
        CubasePreferenceFiles::resolve(target.preferencesDirectory, target.product, target.architecture, listing);
    // Either of the two plug-in caches counts.
    const bool hasPluginCaches = files.vst3Plugins.has_value() || files.moduleCache.has_value();
    // The cache name holds the lower-cased product and the major version, so each version has its
    // own cache file.
    const auto cacheURL = paths.catalogCache(lowerName(target.product), std::to_string(target.majorVersion));
    auto cache = loadCache(cacheURL);

    CatalogBuild build;
    if (!forceParse && cache && isCurrent(*cache, files)) {
        std::vector<std::string> failures;
        // A cache hit still makes sure that the manifest for its catalog exists.
        ensureManifest(cache->catalog, target, paths, now, failures);
        Date builtAt = now;
        // builtAt is the cache file's mtime when it can be read and converted, and otherwise now.
        if (const auto identity = FileIdentity::of(cacheURL))
            builtAt = dateFromSecondsSince1970(identity->mtime).value_or(now);
        build = {
            .catalog = std::move(cache->catalog),
            .state = CatalogStatus::State::ok(),
            .hasPluginCaches = hasPluginCaches,
            .renames = {},
            .builtAt = builtAt,
            .fromCache = true,
            .files = files,
            .installedScript = std::nullopt,
            .failures = std::move(failures),
        };
    } else {
        // A parse falls back first to the caller's catalog and then to the stale cache's, so a
        // failed parse still has commands to show.
        const std::optional<Catalog> kept = fallback ? fallback : cache ? std::optional(cache->catalog) : std::nullopt;
        build = parse(target, files, paths, kept, cacheURL, hasPluginCaches, installedScript, now);
    }

    // The installed script is read for cached and parsed builds alike; if it cannot be read, the
    // field stays absent.
    if (installedScript)
        if (const auto text = InstalledScript::readText(*installedScript)) build.installedScript = InstalledScript::fromText(*text);
    return build;
}

// Returns a user-facing sentence on failure, and nothing on success or when the manifest already
// exists.
std::optional<std::string> ensure(const CommandManifest& manifest, const AppPaths& paths) {
    try {
        const auto url = paths.manifest(manifest.hash);
        std::error_code error;
        // Written once: a manifest keeps the content and date of its first write.
        if (fs::exists(url, error)) return std::nullopt;
        AtomicFile::write(manifest.encoded(), url, 0600);
    } catch (const std::exception& e) {
        logger().error("manifest not written: " + description(e));
        return ErrorText::describe(e);
    }
    return std::nullopt;
}

// Keeps the first copy of each repeated sentence in its original order: {a, b, a} gives {a, b}.
std::vector<std::string> distinct(std::vector<std::string> failures) {
    std::vector<std::string> kept;
    for (auto& failure : failures)
        if (std::find(kept.begin(), kept.end(), failure) == kept.end()) kept.push_back(std::move(failure));
    return kept;
}

}  // namespace vexmoor::CatalogPipeline
