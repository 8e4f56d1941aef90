/*
 * Gives the editors' item picker its row texts and its row list. symbol and subtitle map an item's
 * kind to a symbol name and a secondary line. rows trims the query, walks the index's matches in
 * search order, drops positions outside the item list and those the filter refuses, and stops at
 * the limit.
 */
#include "Vexmoor/Controls/ItemSearch.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::ItemSearch {

std::string symbol(const SearchItem::Kind& kind) {
    // Commands take their symbol from their command kind; project and non-project logical presets
    // share one symbol.
    if (const auto* command = kind.as<SearchItem::Kind::CommandCase>()) {
        switch (command->kind) {
            case CommandKind::command:
                return "command";
            case CommandKind::cubaseMacro:
                return "list.bullet.rectangle";
            case CommandKind::logicalPreset:
            case CommandKind::projectLogicalPreset:
                return "slider.horizontal.3";
            case CommandKind::processPlugin:
                return "waveform";
        }
    }
    // Plug-ins split only on whether they are instruments.
    if (const auto* plugin = kind.as<SearchItem::Kind::PluginCase>())
        return plugin->isInstrument ? "pianokeys" : "slider.vertical.3";
    // The remaining kinds are chosen by tag; any other tag falls back to the command symbol.
    switch (kind.tag()) {
        case SearchItem::Kind::Case::app:
            return "gearshape";
        case SearchItem::Kind::Case::userMacro:
            return "list.number";
        case SearchItem::Kind::Case::chain:
            return "link";
        default:
            return "command";
    }
}

std::optional<std::string> subtitle(const SearchItem& item) {
    switch (item.kind.tag()) {
        case SearchItem::Kind::Case::command:
            return item.category;
        case SearchItem::Kind::Case::plugin: {
            // An empty vendor is skipped, and at most two sub-categories follow. Vendor V with
            // sub-categories A, B, C gives "V · A · B".
            std::string text;
            auto append = [&text](const std::string& part) {
                if (!text.empty()) text += " · ";
                text += part;
            };
            if (item.vendor && !item.vendor->empty()) append(*item.vendor);
            for (std::size_t n = 0; n < item.subCategories.size() && n < 2; ++n) append(item.subCategories[n]);
            return text;
        }
        case SearchItem::Kind::Case::app:
            return L("Vexmoor");
        case SearchItem::Kind::Case::userMacro:
            return L("Macro");
        case SearchItem::Kind::Case::chain:
            return L("Chain");
    }
    // Kinds not listed in the switch have no subtitle.
    return std::nullopt;
}

std::string_view trimmedQuery(std::string_view query) {
    // Only spaces and tabs are trimmed; a newline at either end stays part of the query.
    const auto isSpaceOrTab = [](char32_t scalar) { return scalar == U' ' || scalar == U'\t'; };
    return unicode::trimmed(query, isSpaceOrTab);
}

std::vector<std::int32_t> rows(const SearchIndex& index, const SearchScope& scope, std::string_view query,
                               std::int64_t limit, const Filter& include) {
    std::vector<std::int32_t> taken;
    const std::string_view text = trimmedQuery(query);
    // A limit of 0 lists nothing: it never means "every match".
    if (text.empty() || limit < 1) return taken;
    const auto& items = index.items();
    for (const TextMatch& match : index.search(text, scope)) {
        // Positions outside items are skipped so the lookup below stays in range, and they do not
        // count toward the limit.
        if (match.item < 0 || static_cast<std::size_t>(match.item) >= items.size()) continue;
        if (include && !include(items[static_cast<std::size_t>(match.item)])) continue;
        taken.push_back(match.item);
        // With a limit of 2 and five admitted matches, the first two in search order are returned.
        if (static_cast<std::int64_t>(taken.size()) >= limit) break;
    }
    return taken;
}

}  // namespace vexmoor::ItemSearch
