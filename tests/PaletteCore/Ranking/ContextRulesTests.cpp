/*
 * Checks context-rule scoring and the static priors against small indexes built by the fixtures.
 * Each ContextRules test builds an index and asks the standard table, or a hand-built list of
 * rules, for one score per index position under a RankingContext. It then compares chosen items
 * through expectScores. The cases settle how effects inside one rule are chosen, how rules add up
 * and are clamped to the range -12 to 12, and which items and categories each RuleTarget names.
 * They also settle how StaticPriors::score depends on the front window and on categories already
 * used.
 */
#include "PaletteCore/Ranking/ContextRules.hpp"

#include "support/RankingFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;

// One expected score: name labels the failure trace, and ref picks the item whose index position
// selects the score to compare.
struct Expect {
    const char* name;
    ItemRef ref;
    double score;
};

// Scores run parallel to the index, so the size check comes first. A ref that positionOf cannot
// find gives a negative position, and the ASSERT stops the check before the vector is indexed with
// it.
void expectScores(const SearchIndex& index, const std::vector<double>& scores, const std::vector<Expect>& rows) {
    ASSERT_EQ(scores.size(), static_cast<std::size_t>(index.count()));
    for (const Expect& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int32_t at = positionOf(index, row.ref);
        ASSERT_GE(at, 0);
        EXPECT_DOUBLE_EQ(scores[static_cast<std::size_t>(at)], row.score);
    }
}

// Under an audio selection, Audio/Bounce gets 6 rather than its category's 5 because a command
// effect wins inside its rule. Editors/Open Sample Editor shows that a rule can cite a command
// outside the categories it otherwise touches.
TEST(ContextRulesTest, AudioSelectionLiftsAudioWorkAndSinksMIDIVariants) {
    const auto index = indexOf({commandItem("Audio", "Bounce"), commandItem("MIDI", "Bounce"),
                                commandItem("Audio", "Crossfade"), commandItem("Process", "Normalize"),
                                commandItem("Editors", "Open Sample Editor"), commandItem("Edit", "Undo")});
    const RankingContext audio{.selection = SelectionKind::audio};
    expectScores(
        *index, ContextRules::standard().scores(*index, audio),
        {{"its own command effect outranks its category's +5", ItemRef::command("Audio", "Bounce"), 6},
         {"the MIDI twin sinks", ItemRef::command("MIDI", "Bounce"), -6},
         {"an Audio command takes the category's points", ItemRef::command("Audio", "Crossfade"), 5},
         {"Process", ItemRef::command("Process", "Normalize"), 6},
         {"a cited command outside its rule's categories", ItemRef::command("Editors", "Open Sample Editor"), 6},
         {"untouched", ItemRef::command("Edit", "Undo"), 0}});
}

// The MixConsole rule is rules[6] of the standard table. Its twins effect gives Mixer/Zoom In 8 in
// place of the Mixer category's 6. The Zoom command of the same name sinks to -6, and a Zoom
// command with no Mixer namesake stays at 0.
TEST(ContextRulesTest, MixConsoleLiftsMixerCommandsOverTheirZoomNamesakes) {
    const auto index = indexOf({commandItem("Mixer", "Zoom In"), commandItem("Mixer", "Bypass: Inserts"),
                                commandItem("Zoom", "Zoom In"), commandItem("Zoom", "Zoom Full")});
    const RankingContext mixConsole{.window = WindowKind::mixConsole};
    expectScores(*index, ContextRules::standard().scores(*index, mixConsole),
                 {{"Mixer command with a Zoom namesake", ItemRef::command("Mixer", "Zoom In"), 8},
                  {"Mixer command without one", ItemRef::command("Mixer", "Bypass: Inserts"), 6},
                  {"the Zoom namesake", ItemRef::command("Zoom", "Zoom In"), -6},
                  {"another Zoom command", ItemRef::command("Zoom", "Zoom Full"), 0}});
}

TEST(ContextRulesTest, RulesAddUpAndTotalsAreClamped) {
    const auto index = indexOf({commandItem("MIDI", "Legato"), pluginItem("SYN", "Synth", true),
                                pluginItem("VRB", "Verb"), commandItem("Edit", "Undo")});
    // Rule 2 (+6), rule 8 (+5) and rule 15 (+2) make 13.
    const RankingContext busy{
        .selection = SelectionKind::midi, .window = WindowKind::keyEditor, .track = TrackKind::instrument};
    // The instrument track lifts only the plugin built as an instrument; the effect plugin stays
    // at 0.
    expectScores(*index, ContextRules::standard().scores(*index, busy),
                 {{"13 clamped to 12", ItemRef::command("MIDI", "Legato"), 12},
                  {"instruments on an instrument track", ItemRef::plugin("SYN"), 6},
                  {"effects are no instruments", ItemRef::plugin("VRB"), 0}});

    // This hand-built table has two rules, and both predicates hold in the busy context. Each
    // gives Edit -9, so the sum shows that the clamp also bounds totals from below.
    const ContextRules sinking{{
        {ContextPredicate::selection(SelectionKind::midi), {{RuleTarget::category("Edit"), -9}}},
        {ContextPredicate::window({WindowKind::keyEditor}), {{RuleTarget::category("Edit"), -9}}},
    }};
    expectScores(*index, sinking.scores(*index, busy), {{"-18 clamped to -12", ItemRef::command("Edit", "Undo"), -12}});
}

TEST(ContextRulesTest, WithinOneRuleTheMostSpecificThenTheFirstEffectWins) {
    const auto index = indexOf({commandItem("Edit", "Undo"), commandItem("Edit", "Redo")});
    // One rule applies while playing, with three Edit category effects and one command effect. For
    // Undo only the first category effect, 2, counts. For Redo the command effect, -1, replaces
    // every category effect, even though it is listed after one of them.
    const ContextRules rules{{{ContextPredicate::playing(),
                               {{RuleTarget::category("Edit"), 2},
                                {RuleTarget::category("Edit"), 7},
                                {RuleTarget::command("Edit", "Redo"), -1},
                                {RuleTarget::category("Edit"), 9}}}}};
    expectScores(*index, rules.scores(*index, RankingContext{.isPlaying = true}),
                 {{"a category listed twice gives the first listing", ItemRef::command("Edit", "Undo"), 2},
                  {"a command effect beats any category effect", ItemRef::command("Edit", "Redo"), -1}});
}

TEST(ContextRulesTest, FolderTrackLiftsFoldingCommandsOnly) {
    const auto index = indexOf({commandItem("Project", "Folding: Unfold Tracks"), commandItem("Project", "folding: x"),
                                commandItem("Edit", "Folding: Toggle")});
    // The name-prefix target matches "Folding:" only inside the Project category and only with the
    // same case.
    expectScores(*index, ContextRules::standard().scores(*index, RankingContext{.track = TrackKind::folder}),
                 {{"prefix in its category", ItemRef::command("Project", "Folding: Unfold Tracks"), 5},
                  {"the prefix is case-sensitive", ItemRef::command("Project", "folding: x"), 0},
                  {"another category", ItemRef::command("Edit", "Folding: Toggle"), 0}});
}

TEST(ContextRulesTest, AnUnknownContextGivesNothing) {
    const auto index = indexOf({commandItem("Audio", "Bounce"), commandItem("Mixer", "Zoom In"),
                                pluginItem("VRB", "Verb"), commandItem("Transport", "Insert Marker")});
    // With an unknown context no rule applies. Every one of the four items scores 0, including the
    // Mixer command that the MixConsole rule would lift and the Audio command that an audio
    // selection would lift.
    EXPECT_EQ(ContextRules::standard().scores(*index, RankingContext::unknown()), std::vector<double>(4, 0.0));
    // Play state false is as good as unknown.
    EXPECT_EQ(ContextRules::standard().scores(*index, RankingContext{.isPlaying = false, .isRecording = false}),
              std::vector<double>(4, 0.0));
}

TEST(ContextRulesTest, TargetsNameTheirItemsAndCategories) {
    const auto index = indexOf({commandItem("Mixer", "Zoom In"), pluginItem("VRB", "Verb"),
                                pluginItem("SYN", "Synth", true), commandItem("Zoom", "Zoom In"),
                                commandItem("Project", "Folding: Unfold"), pluginItem("DLY", "Delay")});
    // items holds index positions in ascending order. categories holds the categories the target
    // names, whether or not the index contains them, as the "Nope" row shows.
    struct Row {
        const char* name;
        RuleTarget target;
        std::vector<std::int32_t> items;
        std::vector<std::string> categories;
    };
    // The positions refer to the index above: 3 is Zoom/Zoom In, 4 is Project/Folding: Unfold, 1
    // and 5 are the two effect plugins and 2 is the instrument. twins(Zoom, Mixer) picks the Zoom
    // command whose name also appears under Mixer, and it cites both categories in argument order.
    // Plugin targets cite none.
    const Row rows[] = {
        {"category", RuleTarget::category("Zoom"), {3}, {"Zoom"}},
        {"unknown category", RuleTarget::category("Nope"), {}, {"Nope"}},
        {"command", RuleTarget::command("Zoom", "Zoom In"), {3}, {"Zoom"}},
        {"absent command", RuleTarget::command("Zoom", "Zoom Out"), {}, {"Zoom"}},
        {"name prefix", RuleTarget::namePrefix("Project", "Folding:"), {4}, {"Project"}},
        {"twins", RuleTarget::twins("Zoom", "Mixer"), {3}, {"Zoom", "Mixer"}},
        {"effects", RuleTarget::fxPlugins(), {1, 5}, {}},
        {"instruments", RuleTarget::instruments(), {2}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.target.items(*index), row.items);
        EXPECT_EQ(row.target.citedCategories(), row.categories);
    }
}

TEST(StaticPriorsTest, StandardPriors) {
    const StaticPriors& priors = StaticPriors::standard();
    const SearchItem score = commandItem("Score Editor", "Show Layout");
    const SearchItem adm = commandItem("ADM Editor", "Open");
    const SearchItem preset = commandItem("Process Logical Preset", "Delete Notes");
    const StaticPriors::CategorySet none;
    const StaticPriors::CategorySet used = {"Process Logical Preset"};
    struct Row {
        const char* name;
        const SearchItem& item;
        WindowKind window;
        const StaticPriors::CategorySet& used;
        double score;
    };
    // The ADM Editor rows fit two added penalties: -4 under any window, plus -6 behind the project
    // window, giving -10, the same -6 the Score Editor gets there. The logical preset loses its -3
    // once its category is in the used set. A plugin has no category, so it scores 0 even with the
    // title Preferences.
    const Row rows[] = {
        {"Score Editor behind the project window", score, WindowKind::project, none, -6},
        {"Score Editor in front", score, WindowKind::scoreEditor, none, 0},
        {"Score Editor, window unknown", score, WindowKind::unknown, none, 0},
        {"ADM Editor, window unknown", adm, WindowKind::unknown, none, -4},
        {"ADM Editor, other window", adm, WindowKind::other, none, -4},
        {"ADM Editor behind the project window", adm, WindowKind::project, none, -10},
        {"logical preset before its category is used", preset, WindowKind::unknown, none, -3},
        {"logical preset after", preset, WindowKind::unknown, used, 0},
        {"Preferences", commandItem("Preferences", "Open"), WindowKind::project, none, -10},
        {"an item without category", pluginItem("ABC", "Preferences"), WindowKind::project, none, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(priors.score(row.item, row.window, row.used), row.score);
    }
    EXPECT_EQ(priors.citedCategories().size(), 12u);  // "ADM Editor" is in two maps
    EXPECT_TRUE(priors.citedCategories().contains("Crossfade Editor"));
}

TEST(ContextRulesTest, StandardTableHasEighteenRules) {
    const ContextRules& rules = ContextRules::standard();
    // standard() hands back one shared table, which the address comparison checks. The asserted
    // size also guards the indexing of rules[6], whose second effect is the twins lift of 8 seen
    // in the MixConsole test.
    ASSERT_EQ(rules.rules.size(), 18u);
    EXPECT_EQ(&rules, &ContextRules::standard());
    EXPECT_EQ(rules.rules[6].predicate, ContextPredicate::window({WindowKind::mixConsole}));
    EXPECT_EQ(rules.rules[6].effects[1], (ContextRule::Effect{RuleTarget::twins("Mixer", "Zoom"), 8}));
}

}  // namespace
}  // namespace vexmoor
