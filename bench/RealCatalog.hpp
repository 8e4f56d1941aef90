#pragma once

#include "BenchSupport.hpp"
#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace vexmoor::bench {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The catalog of the real Cubase 14 folder (key commands and collections,
// a fresh registry), or nothing when the fixtures are absent.
inline std::optional<Catalog> realCubase14Catalog() {
    const auto fixtures = realFixtures();
    if (!fixtures) return std::nullopt;
    const auto folder = *fixtures / "cubase/Cubase 14";
    const auto document = KeyCommandsParser::parse(readFile(folder / "Key Commands.xml"));
    const PluginSources plugins{.collections =
                                    PluginCacheParser::parsePluginManager(readFile(folder / "PluginManager.xml"))};
    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(document, std::chrono::floor<Date::duration>(std::chrono::system_clock::now()));
    return CatalogBuilder::build(document, plugins, registry);
}

// A catalog of `size` commands titled like Cubase's own, for offline find at
// the size of a large setup: the real Cubase 14 commands first, then each
// real category and command name again with a word of the real titles after
// it ("Quantize Ends Tempo"), drawn from one fixed sequence. A query reaches
// about as large a share of it as of the real catalog, and its catalog cache
// holds about as many bytes an item (some 130). Nothing when the fixtures
// are absent.
inline std::optional<Catalog> realLikeCatalog(std::size_t size) {
    auto real = realCubase14Catalog();
    if (!real) return std::nullopt;
    std::set<std::string> titleWords;
    for (const Command& command : real->commands) {
        std::istringstream words(command.title);
        for (std::string word; words >> word;)
            if (word.size() >= 3 && std::all_of(word.begin(), word.end(), [](char c) {
                    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                }))
                titleWords.insert(word);
    }
    const std::vector<std::string> words(titleWords.begin(), titleWords.end());
    // A "Process Plug-in" command is named by a plug-in's class id: no title
    // of words to follow.
    std::vector<const Command*> named;
    for (const Command& command : real->commands)
        if (command.kind != CommandKind::processPlugin) named.push_back(&command);

    Catalog catalog{.collections = real->collections};
    std::unordered_set<CommandKey> taken;
    CommandIdMap ids;
    std::mt19937 engine{20240611};
    for (std::size_t i = 0; catalog.commands.size() < size && i < 64 * size; ++i) {
        const bool realOne = i < real->commands.size();
        const Command& model = realOne ? real->commands[i] : *named[engine() % named.size()];
        CommandKey key = model.key;
        if (!realOne) key.name += " " + words[engine() % words.size()];
        if (!taken.insert(key).second) continue;
        const auto id = static_cast<std::int64_t>(catalog.commands.size() + 1);
        ids.emplace(id, key);
        catalog.commands.push_back(
            Command::make(id, key, CatalogBuilder::title(key, {}), realOne ? model.keys : std::vector<std::string>{}));
    }
    catalog.fingerprint = CatalogFingerprint::make(ids);
    return catalog;
}

}  // namespace vexmoor::bench
