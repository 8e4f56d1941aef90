#include "VexmoorCLI/OfflineFind.hpp"

#include "PaletteCore/CLI/OfflineSearch.hpp"
#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Persistence/MappedFile.hpp"
#include "PaletteCore/Persistence/StagedFileSweep.hpp"
#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "PaletteServices/System/Log.hpp"

namespace vexmoor::OfflineFind {

namespace fs = std::filesystem;

namespace {

// The finder's rows from the snapshot, for every query the finder takes.
// None for what it would refuse (its error comes from the whole index) and
// whenever the snapshot cannot vouch for its rows; the whole index answers
// those.
std::optional<std::vector<CLIFoundItem>> snapshotRows(const SearchSnapshot& snapshot, std::string_view text,
                                                      std::size_t limit) {
    const QueryParser parser(QueryParser::Prefixes{"/"});
    ParsedQuery parsed = parser.parse(text);
    if (parsed.tag() == ParsedQuery::Case::slashList) parsed = parser.parse(std::string(text) + " ");

    std::optional<std::vector<SearchSnapshot::Row>> rows;
    if (parsed.tag() == ParsedQuery::Case::text) {
        if (unicode::trimmedHorizontalWhitespace(text).empty()) return std::nullopt;
        rows = snapshot.rank(text, SearchScope::all(), limit);
    } else if (const auto* command = parsed.as<ParsedQuery::Command>()) {
        const std::string& argument = command->argument;
        switch (command->command.kind()) {
            case SlashCommand::Kind::category: {
                auto filter = snapshot.categoryFilter(argument);
                if (!filter || filter->categories.empty()) return std::nullopt;
                rows = snapshot.rank(filter->text, SearchScope::categories(std::move(filter->categories)), limit);
                break;
            }
            case SlashCommand::Kind::plugins:
                rows = snapshot.rank(argument, SearchScope::fxPlugins(), limit);
                break;
            case SlashCommand::Kind::instruments:
                rows = snapshot.rank(argument, SearchScope::instruments(), limit);
                break;
            case SlashCommand::Kind::chains:
                rows = snapshot.rank(argument, SearchScope::chains(), limit);
                break;
            case SlashCommand::Kind::macros:
                rows = snapshot.rank(argument, SearchScope::macros(), limit);
                break;
            case SlashCommand::Kind::keyBinding: {
                const std::optional<KeyStroke> stroke = ShortcutQuery::parseStroke(argument);
                if (!stroke) return std::nullopt;
                rows = snapshot.keyBinding(*stroke, limit);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    if (!rows) return std::nullopt;

    Catalog commands;
    for (const SearchSnapshot::Row& row : *rows)
        if (row.command) commands.commands.push_back(*row.command);
    const CLIFinder::CommandMap byKey = CLIFinder::commandsByKey(commands);
    std::vector<CLIFoundItem> found;
    found.reserve(rows->size());
    for (SearchSnapshot::Row& row : *rows)
        found.push_back(CLIFinder::foundItem(row.item, byKey, row.isExact, row.score, std::move(row.family)));
    return found;
}

// A run ended while it wrote the snapshot leaves its staged copy behind.
void removeLeftoverStagedSnapshots(const AppPaths& paths, Date now) {
    logStagedSweep(StagedFileSweep::inCacheFolder(paths, now), Log("cli"));
}

}  // namespace

std::optional<fs::path> newestCatalogCache(const AppPaths& paths) {
    std::optional<fs::path> newest;
    fs::file_time_type newestDate = fs::file_time_type::min();
    std::error_code error;
    fs::directory_iterator entries(paths.root, error);
    if (error) return std::nullopt;
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const fs::path& path = entries->path();
        const std::string name = path.filename().string();
        if (!name.starts_with("catalog-cache-") || path.extension() != ".json") continue;
        std::error_code dateError;
        fs::file_time_type date = fs::last_write_time(path, dateError);
        if (dateError) date = fs::file_time_type::min();
        if (!newest || date > newestDate) {
            newest = path;
            newestDate = date;
        }
    }
    return newest;
}

std::variant<CLIFindResult, UnusableCache> find(const CLIFindArgs& args, const AppPaths& paths, Date now) {
    removeLeftoverStagedSnapshots(paths, now);
    const auto url = newestCatalogCache(paths);
    if (!url) return UnusableCache::missing;
    const auto limit =
        static_cast<std::size_t>(std::max<std::int64_t>(args.limit.value_or(CLIFindArgs::defaultLimit), 1));

    // What the app offers here, decided as the app decides it.
    const auto menuMap = CatalogPipeline::menuMapOffer();
    // The cache is not read while the snapshot answers: its identity,
    // taken before it is read, tells whether the snapshot was made from it.
    const SearchSnapshot::Origin origin =
        SearchSnapshot::Origin::current(paths, SearchSnapshot::Source::at(*url, CatalogCache::maxFileBytes), menuMap);
    if (!origin.catalogCache.exists) return UnusableCache::damaged;
    const std::optional<fs::path> snapshotFile = paths.searchSnapshot();
    bool snapshotIsCurrent = false;
    if (snapshotFile)
        if (const auto snapshot = SearchSnapshot::open(*snapshotFile, origin)) {
            auto rows = snapshotRows(*snapshot, args.text, limit);
            // Cut short by another program meanwhile, or a block the query
            // read is damaged: the rows may come from zeros or are none,
            // and the file is to be written again.
            snapshotIsCurrent = snapshot->intact();
            if (rows && snapshotIsCurrent) return CLIFindResult{.items = std::move(*rows), .offline = true};
        }

    const std::optional<MappedFile> mapped = MappedFile::open(
        *url, {.accepts = [](std::uint64_t size, std::string_view) { return size <= CatalogCache::maxFileBytes; }});
    if (!mapped) return UnusableCache::damaged;
    // A cache replaced since its identity was taken is indexed all the
    // same; the snapshot then names the file it replaced, and the next run
    // finds it stale.
    std::optional<CatalogCache> cache;
    try {
        cache = CatalogCache::decode(mapped->bytes());
    } catch (const DecodingError&) {
        return UnusableCache::damaged;
    }
    // A cache cut short while read is as unusable as a damaged one.
    if (!mapped->intact()) return UnusableCache::damaged;
    std::optional<Ranker> ranker;
    try {
        ranker.emplace(OfflineSearch::ranker(cache->catalog, OfflineSearch::Documents::load(paths), now, menuMap));
    } catch (const SearchIndexError&) {
        // A cache too large to index is as unusable as a damaged one.
        return UnusableCache::damaged;
    }
    // The next run reads the snapshot instead; one that cannot be written
    // only leaves it slow.
    if (snapshotFile && !snapshotIsCurrent) {
        try {
            SearchSnapshot::write(*snapshotFile, paths, origin, *ranker, cache->catalog);
        } catch (const std::exception&) {
        }
    }
    const ShortcutIndex shortcuts(cache->catalog.commands);
    return CLIFindResult{.items = CLIFinder::find(args.text, limit, *ranker, shortcuts, cache->catalog),
                         .offline = true};
}

}  // namespace vexmoor::OfflineFind
