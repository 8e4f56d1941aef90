#pragma once

// Queries and catalogs made for comparing a fast path of search with its
// plain form: typed prefixes of titles, typos, synonyms, slash commands,
// text that is not ASCII, and a synthetic catalog of every kind of item.

#include "PaletteCore/Search/QueryParser.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"

#include "support/RankingFixtures.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexmoor::test {

// Typed text as the palette hands it on: plain text in the `all` scope, a
// command's argument in the command's scope.
struct Typed {
    std::string text;
    SearchScope scope;
};

inline std::vector<Typed> scoped(const std::vector<std::string>& inputs) {
    const QueryParser parser({"/"});
    std::vector<Typed> out;
    for (const std::string& input : inputs) {
        const ParsedQuery parsed = parser.parse(input);
        if (const auto* text = parsed.as<ParsedQuery::Text>()) out.push_back({text->text, SearchScope::all()});
        if (const auto* command = parsed.as<ParsedQuery::Command>())
            if (auto scope = command->command.searchScope()) out.push_back({command->argument, *scope});
    }
    return out;
}

// Prefixes of titles as typed, a swapped and a dropped letter, every
// synonym of the table, slash commands and text that is not ASCII.
inline std::vector<std::string> queriesFor(const SearchIndex& index, std::size_t titles) {
    std::vector<std::string> out = {
        "Bässe",   "über",     "pista de audio", "トラック", "é",       "ñ q",    "de",     "the all", "x",
        "3",       "+1",       "-1 frame",       "eq hi",    "add the", "zz add", "/p rev", "/i pia",  "/m ",
        "/ch voc", "/macro q", "/c edit",        "/p3 rev",  "/kb undo"};
    std::mt19937 random(49);
    const auto n = static_cast<std::uint32_t>(index.count());
    for (std::size_t k = 0; k < titles && n > 0; ++k) {
        const std::string& title = index.items()[random() % n].title;
        // Bytes, so that a prefix may also end inside a character.
        for (std::size_t length = 1; length <= std::min<std::size_t>(title.size(), 14); ++length)
            out.push_back(title.substr(0, length));
        if (title.size() >= 4) {
            std::string swapped = title, dropped = title;
            std::swap(swapped[1], swapped[2]);
            dropped.erase(2, 1);
            out.push_back(swapped);
            out.push_back(dropped);
        }
    }
    for (const auto& [word, targets] : index.synonyms().targetMap()) out.push_back(word + " a");
    return out;
}

// The scopes besides the query's own, that admit items in other ways.
inline std::vector<SearchScope> otherScopes(const SearchIndex& index) {
    SearchScope::ItemSet refs;
    for (std::int32_t i = 0; i < index.count(); i += 3) refs.insert(index.items()[static_cast<std::size_t>(i)].ref);
    SearchScope::CategorySet categories;
    for (std::size_t c = 0; c < index.categories().size(); c += 2) categories.insert(index.categories()[c]);
    return {SearchScope::fxPlugins(), SearchScope::macros(), SearchScope::items(std::move(refs)),
            SearchScope::categories(std::move(categories))};
}

// Thousands of items drawn from a fixed sequence: families of numbered
// commands, camel-case compounds, stop words, Spanish function words,
// plug-ins with types, vendors and sub-categories, macros, and text with
// diacritics and other scripts.
inline std::vector<SearchItem> syntheticItems(std::size_t count) {
    static const char* words[] = {"Add",       "Track",  "Audio", "MIDI",      "MixConsole", "Quantize", "Reverb",
                                  "Delay",     "Insert", "Send",  "to",        "the",        "All",      "de",
                                  "la",        "Pista",  "Bässe", "Überblick", "トラック",   "Zoom",     "Edit",
                                  "AudioWarp", "EQ",     "High",  "Cut",       "Loop",       "Marker",   "Nudge",
                                  "Frame",     "Select", "Solo",  "Mute",      "Piano",      "Vocal",    "Chain"};
    static const char* types[] = {"Fx", "Reverb", "Delay", "EQ", "Dynamics", "Instrument", "Synth", "Piano"};
    std::mt19937 random(20240611);
    const auto pick = [&](auto& table) { return std::string(table[random() % std::size(table)]); };
    const auto phrase = [&](std::uint32_t length) {
        std::string text = pick(words);
        for (std::uint32_t w = 1; w < length; ++w) text += " " + pick(words);
        return text;
    };
    std::vector<SearchItem> items;
    while (items.size() < count) {
        switch (random() % 10) {
            case 0: {
                const std::string stem = phrase(2), category = pick(words);
                for (int n = 1; n <= 4; ++n) items.push_back(commandItem(category, stem + " " + std::to_string(n)));
                items.push_back(commandItem(category, stem + " +1"));
                break;
            }
            case 1:
            case 2: {
                const bool isInstrument = random() % 4 == 0;
                std::vector<std::string> subCategories = {isInstrument ? "Instrument" : pick(types)};
                if (random() % 2 == 0) subCategories.push_back(pick(types));
                items.push_back(SearchItem{.ref = ItemRef::plugin("P" + std::to_string(items.size())),
                                           .kind = SearchItem::Kind::plugin(isInstrument),
                                           .title = phrase(1 + random() % 2),
                                           .vendor = pick(words) + " Labs",
                                           .subCategories = std::move(subCategories)});
                break;
            }
            case 3:
                items.push_back(macroItem(static_cast<std::uint8_t>(items.size()), phrase(2)));
                break;
            default:
                items.push_back(commandItem(pick(words), phrase(1 + random() % 4)));
        }
    }
    return items;
}

}  // namespace vexmoor::test
