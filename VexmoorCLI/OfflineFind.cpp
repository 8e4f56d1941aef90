#include "VexmoorCLI/OfflineFind.hpp"

#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Learning/ColdStart.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "PaletteCore/Ranking/ContextRules.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"

namespace vexmoor::OfflineFind {

namespace fs = std::filesystem;

namespace {

// A loaded document, or one of a newer schema that still decoded; the
// empty document in every other case, silently.
template <class Document>
Document document(const fs::path& url) {
    auto loaded = SchemaJSON::load<Document>(url, false);
    if (auto* ok = std::get_if<typename SchemaLoadResult<Document>::Loaded>(&loaded.value))
        return std::move(ok->document);
    if (auto* newer = std::get_if<typename SchemaLoadResult<Document>::NewerSchema>(&loaded.value);
        newer && newer->document)
        return std::move(*newer->document);
    return Document::empty();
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

std::optional<CLIFindResult> find(const CLIFindArgs& args, const AppPaths& paths, Date now) {
    const auto url = newestCatalogCache(paths);
    if (!url) return std::nullopt;
    const fileio::FileContents contents = fileio::readWholeFile(*url);
    if (contents.errorNumber != 0) return std::nullopt;
    std::optional<CatalogCache> cache;
    try {
        cache = CatalogCache::decode(contents.data);
    } catch (const DecodingError&) {
        return std::nullopt;
    }

    const Library library = document<Library>(paths.library());
    const MacrosDocument macros = document<MacrosDocument>(paths.macros());
    const ChainsDocument chains = document<ChainsDocument>(paths.chains());
    std::shared_ptr<const SearchIndex> index;
    try {
        index = std::make_shared<const SearchIndex>(
            SearchIndexFactory::make(cache->catalog, library, macros.macros, chains.chains, {}, Synonyms::standard()));
    } catch (const SearchIndexError&) {
        // A cache too large to index is as unusable as a damaged one.
        return std::nullopt;
    }
    const Ranker ranker(std::move(index), RankingContext::unknown(), std::make_shared<const LearningModel>(), {},
                        Availability::unknown(), now, ContextRules::standard(), StaticPriors::standard(),
                        ColdStartTable::standard());
    const ShortcutIndex shortcuts(cache->catalog.commands);
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(args.limit.value_or(CLIFindArgs::defaultLimit), 1));
    return CLIFindResult{.items = CLIFinder::find(args.text, limit, ranker, shortcuts, cache->catalog), .offline = true};
}

}  // namespace vexmoor::OfflineFind
