#include "PaletteCore/Search/Synonyms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vexmoor {
namespace {

using Target = Synonyms::Target;
using Scope = Synonyms::Target::Scope;

Target any(std::vector<std::string> words) { return {.words = std::move(words), .scope = Scope::anyField}; }
Target type(std::vector<std::string> words) { return {.words = std::move(words), .scope = Scope::pluginType}; }

TEST(SynonymsTest, StandardTablesHaveTheirSizes) {
    EXPECT_EQ(Synonyms::englishAbbreviations().size(), 15u);
    EXPECT_EQ(Synonyms::pluginTypes().size(), 28u);
    const auto& glossary = Synonyms::spanishGlossary();
    EXPECT_EQ(glossary.size(), 366u);
    EXPECT_EQ(std::count_if(glossary.begin(), glossary.end(), [](const auto& row) { return row.second.size() == 2; }),
              11);
    EXPECT_EQ(std::count_if(glossary.begin(), glossary.end(), [](const auto& row) { return row.second.size() == 1; }),
              355);

    const auto& map = Synonyms::standard().targetMap();
    std::size_t targets = 0;
    for (const auto& [key, list] : map) targets += list.size();
    EXPECT_EQ(map.size(), 396u);
    EXPECT_EQ(targets, 415u);
}

TEST(SynonymsTest, StandardWordsWithTwoTargets) {
    std::set<std::string> twoTargets;
    for (const auto& [key, list] : Synonyms::standard().targetMap()) {
        EXPECT_LE(list.size(), 2u) << key;
        if (list.size() == 2) twoTargets.insert(key);
    }
    const std::set<std::string> expected = {// two glossary targets
                                            "bucle", "mezcla", "configuracion", "inferior", "ver", "eliminar",
                                            "desplazar", "activar", "cambiar", "invertir", "edicion",
                                            // one ordinary and one plug-in type target
                                            "bateria", "compresor", "eco", "ecualizador", "limitador", "retardo",
                                            "reverberacion", "verb"};
    EXPECT_EQ(twoTargets, expected);
}

TEST(SynonymsTest, StandardLookups) {
    struct Row {
        const char* word;
        std::vector<Target> expected;
    };
    const Row rows[] = {
        {"verb", {any({"reverb"}), type({"reverb"})}},
        {"eq", {}},  // its only row normalizes to the key itself
        {"ecualizador", {any({"eq"}), type({"eq"})}},
        {"ampliar", {any({"zoom", "in"})}},
        {"delay", {}},
        {"dly", {type({"delay"})}},
        {"quant", {any({"quantize"})}},
        {"comp", {type({"dynamics"})}},
        {"bucle", {any({"loop"}), any({"cycle"})}},
        {"silenciar", {any({"mute"})}},
        {"bateria", {any({"drum"}), type({"drum"})}},
        {"de", {any({"of"})}},
        {"Quant", {}},  // lookups are exact
        {"quanti", {}},
        {"", {}},
        {"track", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(Synonyms::standard().targets(row.word), row.expected);
    }
}

TEST(SynonymsTest, BuildingNormalizesAndDropsWhatCannotHelp) {
    const Synonyms::Table anyField = {
        {"dup", {"Duplicate", "duplicate"}},  // repeated target stored once
        {"self", {"Self"}},                   // normalizes to its own key
        {"...", {"dots"}},                    // key without words
        {"none", {"--"}},                     // target without words
        {"ZoomIt", {"Zoom In"}},              // key stored as its words joined by a blank
    };
    const Synonyms::Table pluginTypes = {{"dup", {"Duplicate"}}, {"self", {"self"}}};
    const Synonyms synonyms(anyField, pluginTypes);
    EXPECT_EQ(synonyms.targets("dup"), (std::vector<Target>{any({"duplicate"}), type({"duplicate"})}));
    EXPECT_TRUE(synonyms.targets("self").empty());
    EXPECT_TRUE(synonyms.targets("none").empty());
    EXPECT_TRUE(synonyms.targets("ZoomIt").empty());
    EXPECT_EQ(synonyms.targets("zoom it"), (std::vector<Target>{any({"zoom", "in"})}));
    EXPECT_EQ(synonyms.targetMap().size(), 2u);
}

TEST(SynonymsTest, NoneHasNothing) {
    EXPECT_TRUE(Synonyms::none().targetMap().empty());
    EXPECT_TRUE(Synonyms::none().targets("verb").empty());
}

}  // namespace
}  // namespace vexmoor
