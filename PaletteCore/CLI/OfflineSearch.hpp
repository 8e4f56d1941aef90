#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Support/ISODate.hpp"

namespace vexmoor::OfflineSearch {

// The user's documents as offline `find` reads them from the data folder:
// each one loaded, or of a newer schema but still decoded; the empty
// document in every other case (missing, unreadable, corrupt), silently.
struct Documents {
    Library library;
    MacrosDocument macros;
    ChainsDocument chains;

    static Documents load(const AppPaths& paths);
};

// What offline `find` ranks with: the index of the catalog, the user's
// documents and the app actions the app offers on this desktop (no menu
// paths, the standard synonyms) and a ranker by text only (no context,
// learning, favorites or availability). Throws SearchIndexError for a
// catalog too large to index.
Ranker ranker(const Catalog& catalog, const Documents& documents, Date now, SearchIndexFactory::MenuMapOffer menuMap);

}  // namespace vexmoor::OfflineSearch
