/*
 * Builds plug-in class records with upper-cased ids, splits "|"-separated sub-category text into
 * trimmed pieces, and tells channel-strip modules apart by their sub-categories.
 */
#include "PaletteCore/Catalog/PluginClassRecord.hpp"

#include <algorithm>

namespace vexmoor {

PluginClassRecord PluginClassRecord::make(std::string uid, std::string name, std::string vendor,
                                          std::vector<std::string> subCategories, std::string classCategory,
                                          std::optional<std::string> version, PluginFormat format,
                                          std::optional<std::string> path, std::vector<std::string> compatUIDs) {
    // Compatible uids are upper-cased in place before the vector is moved into the record, so the
    // record holds the converted strings.
    for (auto& compat : compatUIDs) compat = unicode::uppercased(compat);
    // Only uid and the compatible uids change case; name, vendor and the other texts are stored
    // exactly as given, and name may stay empty.
    return {.uid = unicode::uppercased(uid),
            .name = std::move(name),
            .vendor = std::move(vendor),
            .subCategories = std::move(subCategories),
            .classCategory = std::move(classCategory),
            .version = std::move(version),
            .format = format,
            .path = std::move(path),
            .compatUIDs = std::move(compatUIDs)};
}

std::vector<std::string> PluginClassRecord::splitSubCategories(std::optional<std::string_view> text) {
    std::vector<std::string> pieces;
    // A present but empty text also gives nothing: find returns npos, the single piece is empty
    // and dropped.
    if (!text) return pieces;
    std::string_view rest = *text;
    while (true) {
        // With no bar left, substr(0, npos) takes the whole rest, so the last piece is handled
        // before the loop stops: "a|" gives "a", then an empty piece that is dropped.
        const std::size_t bar = rest.find('|');
        const std::string_view piece = unicode::trimmedHorizontalWhitespace(rest.substr(0, bar));
        if (!piece.empty()) pieces.emplace_back(piece);
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return pieces;
}

bool PluginClassRecord::isChannelStripModule() const {
    const auto isFx = [](const std::string& s) { return unicode::equal(s, "Fx"); };
    // No canonical decomposition reaches any of these ASCII characters, so
    // a prefix test by characters is a canonical one.
    const auto isChannel = [](const std::string& s) { return unicode::hasCharacterPrefix(s, "Channel "); };
    // An empty list is never a channel strip, because any_of fails on it; {"Channel EQ"} is one,
    // {"Fx", "Channel EQ"} is not.
    return std::none_of(subCategories.begin(), subCategories.end(), isFx) &&
           std::any_of(subCategories.begin(), subCategories.end(), isChannel);
}

}  // namespace vexmoor
