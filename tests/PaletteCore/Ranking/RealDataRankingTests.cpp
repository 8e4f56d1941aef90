/*
 * Checks the built-in ranking tables, and one MIDI editing scenario, against a real catalog loaded
 * from the fixture directory. cubase14 turns that catalog into a SearchIndex. The first test looks
 * up every command and category that the standard cold-start table, context rules and static
 * priors cite. The second ranks with those tables, with nothing learned and availability unknown.
 */
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vexmoor {
namespace {

std::shared_ptr<const SearchIndex> cubase14(const std::filesystem::path& dir) {
    const Catalog catalog = test::RealCatalog(dir / "cubase/Cubase 14").catalog;
    // Empty library and other inputs, with the standard synonyms.
    return std::make_shared<const SearchIndex>(
        SearchIndexFactory::make(catalog, Library(), {}, {}, {}, Synonyms::standard()));
}

// The built-in tables name Cubase's own categories and commands: a typo in
// them would silently name nothing.
TEST(RealDataRanking, StandardTablesNameTheCubase14Catalog) {
    // The macro supplies dir, the fixture root used below.
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto index = cubase14(dir);

    // Sets record each missing name once, however many tables cite it, and compare regardless of
    // order.
    std::set<std::string> missingCommands;
    for (const CommandKey& key : ColdStartTable::standard().citedCommands())
        if (!index->indexOf(ItemRef::command(key))) missingCommands.insert(key.qualified());
    std::set<std::string> missingCategories;
    for (const ContextRule& rule : ContextRules::standard().rules)
        for (const ContextRule::Effect& effect : rule.effects) {
            for (const std::string& category : effect.target.citedCategories())
                if (index->itemsInCategory(category).empty()) missingCategories.insert(category);
            // A target naming a single command is also looked up by that command's key.
            if (const auto* command = std::get_if<RuleTarget::Command>(&effect.target.value()))
                if (!index->indexOf(ItemRef::command(command->key))) missingCommands.insert(command->key.qualified());
        }
    for (const std::string& category : StaticPriors::standard().citedCategories())
        if (index->itemsInCategory(category).empty()) missingCategories.insert(category);

    // This catalog predates stem separation.
    EXPECT_EQ(missingCommands, std::set<std::string>{"Stem Separation/Separate Stems"});
    EXPECT_EQ(missingCategories, std::set<std::string>{"Stem Separation"});
}

TEST(RealDataRanking, MIDIWorkInTheKeyEditor) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto index = cubase14(dir);
    // Empty learning model, no favorites and unknown availability, so only the standard tables and
    // text matching decide the order.
    const Ranker ranker(index, {.selection = SelectionKind::midi, .window = WindowKind::keyEditor},
                        std::make_shared<const LearningModel>(), {}, Availability::unknown(),
                        *dateFromSecondsSince1970(1718000000), ContextRules::standard(), StaticPriors::standard(),
                        ColdStartTable::standard());

    // An exact query, a misspelled one and an upper-case prefix must all put MIDI Quantize first.
    for (const char* query : {"quantize", "qunatize", "QUANT"}) {
        SCOPED_TRACE(query);
        const auto rows = ranker.rank(query, SearchScope::all(), 5);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].ref, ItemRef::command("MIDI", "Quantize"));
    }
    // With MIDI selected the MIDI twin of Bounce rises above the Audio one.
    const auto bounce = ranker.rank("bounce", SearchScope::all(), 2);
    ASSERT_EQ(bounce.size(), 2u);
    EXPECT_EQ(bounce[0].ref, ItemRef::command("MIDI", "Bounce"));
    EXPECT_EQ(bounce[1].ref, ItemRef::command("Audio", "Bounce"));

    // Nothing learned yet: the cold-start commands of the context are suggested.
    EXPECT_EQ(ranker.emptyPalette(std::nullopt, {}, 20).suggestions,
              (std::vector<ItemRef>{ItemRef::command("MIDI", "Quantize"), ItemRef::command("MIDI", "Legato"),
                                    ItemRef::command("MIDI", "Fixed Velocity"),
                                    ItemRef::command("MIDI", "Delete Overlaps (mono)")}));
}

}  // namespace
}  // namespace vexmoor
