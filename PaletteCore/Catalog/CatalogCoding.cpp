#include "PaletteCore/Catalog/CatalogCoding.hpp"

namespace vexmoor {

std::string CatalogCoding::formatDate(Date date) { return formatISODate(date); }

std::optional<Date> CatalogCoding::parseDate(std::string_view text) { return parseISODate(text); }

Date CatalogCoding::decodeDate(const JSONObjectReader& reader, std::string_view key) {
    const auto text = reader.required<std::string>(key);
    if (auto date = parseDate(text)) return *date;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid ISO 8601 date " + text, std::string(key));
}

std::string CatalogCoding::text(const Json& json) { return writeJSONText(json, {.escapeSlashes = true}); }

}  // namespace vexmoor
