#include "PaletteCore/CLI/OfflineSearch.hpp"

#include "PaletteCore/Learning/ColdStart.hpp"
#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Ranking/ContextRules.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/Synonyms.hpp"

namespace vexmoor::OfflineSearch {
namespace {

template <class Document>
Document document(const std::filesystem::path& url) {
    auto loaded = SchemaJSON::load<Document>(url, false);
    if (auto* ok = std::get_if<typename SchemaLoadResult<Document>::Loaded>(&loaded.value))
        return std::move(ok->document);
    if (auto* newer = std::get_if<typename SchemaLoadResult<Document>::NewerSchema>(&loaded.value);
        newer && newer->document)
        return std::move(*newer->document);
    return Document::empty();
}

}  // namespace

Documents Documents::load(const AppPaths& paths) {
    return {.library = document<Library>(paths.library()),
            .macros = document<MacrosDocument>(paths.macros()),
            .chains = document<ChainsDocument>(paths.chains())};
}

Ranker ranker(const Catalog& catalog, const Documents& documents, Date now, SearchIndexFactory::MenuMapOffer menuMap) {
    auto index = std::make_shared<const SearchIndex>(
        SearchIndexFactory::make(catalog, documents.library, documents.macros.macros, documents.chains.chains, {},
                                 Synonyms::standard(), menuMap));
    return Ranker(std::move(index), RankingContext::unknown(), std::make_shared<const LearningModel>(), {},
                  Availability::unknown(), now, ContextRules::standard(), StaticPriors::standard(),
                  ColdStartTable::standard());
}

}  // namespace vexmoor::OfflineSearch
