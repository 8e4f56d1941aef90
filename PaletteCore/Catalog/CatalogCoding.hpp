#pragma once

#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// What the catalog's own files (cache, registry, manifests) share: their
// one date text and their JSON form. Unlike the user's documents they are
// compact, with "/" escaped as "\/" and no final line feed; keys are sorted
// like everywhere else.
class CatalogCoding {
public:
    CatalogCoding() = delete;

    // "YYYY-MM-DDTHH:MM:SSZ" in UTC, of the whole second at or before `date`.
    static std::string formatDate(Date date);
    static std::optional<Date> parseDate(std::string_view text);

    // The member `key` as a catalog date. A text the style rejects fails with
    // dataCorrupted "Invalid ISO 8601 date <text>" at that key.
    static Date decodeDate(const JSONObjectReader& reader, std::string_view key);

    static std::string text(const Json& json);
};

}  // namespace vexmoor
