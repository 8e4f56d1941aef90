#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// The last catalog built for one Cubase installation, with the identities of
// the files it came from: while they are unchanged the next start uses it
// instead of reading Cubase's files again.
struct CatalogCache {
    static constexpr std::int64_t currentSchema = 1;
    // Far more than the catalog of Cubase's largest files encodes to: a
    // larger file under the cache's name is not one, and is not read.
    static constexpr std::size_t maxFileBytes = std::size_t{256} << 20;

    // One source file as it was when the catalog was built.
    struct Source {
        std::string path;
        std::uint64_t inode = 0;
        double mtime = 0;  // seconds since 1970, with fraction
        std::int64_t size = 0;

        friend bool operator==(const Source&, const Source&) = default;
    };

    std::int64_t schema = currentSchema;
    std::vector<Source> sources;  // ascending path
    Catalog catalog;

    static CatalogCache make(Catalog catalog, std::vector<Source> sources);

    // Compact, sorted keys, "/" escaped, no final line feed. Fails with
    // EncodingError for an mtime that is not finite.
    std::string encoded() const;
    // Any integer schema reads (the caller rebuilds past `currentSchema`);
    // nothing is checked against the commands, not even the fingerprint.
    // Fails with the decoder's DecodingError.
    static CatalogCache decode(std::string_view data);

    friend bool operator==(const CatalogCache&, const CatalogCache&) = default;
};

// {"collections", "commands", "fingerprint", "plugins", "schema", "sources"},
// all required. A command's kind and a plug-in's collections are derived on
// reading; a plug-in's "kind" is written for other readers and ignored.
template <>
struct JSONCodec<CatalogCache> {
    static Json encode(const CatalogCache& cache);
    static CatalogCache decode(const Json& json);
};

template <>
struct JSONCodec<CatalogCache::Source> {
    static Json encode(const CatalogCache::Source& source);
    static CatalogCache::Source decode(const Json& json);
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CatalogCache::Source, s, s.path, s.inode, s.mtime, s.size);
VEXMOOR_HASH_FIELDS(vexmoor::CatalogCache, c, c.schema, c.sources, c.catalog);
