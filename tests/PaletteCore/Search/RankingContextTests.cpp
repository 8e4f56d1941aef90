/*
 * Tests how RankingContext::from turns a ContextSnapshot into a ranking context and how each
 * ContextPredicate case tests it. Track and transport are copied only from a snapshot marked
 * settled; selection and window are always copied. An unknown or absent value satisfies no
 * predicate, even one whose set includes unknown. Predicates compare by case and payload, and a
 * track predicate's set hashes the same in any order.
 */
#include "PaletteCore/Search/RankingContext.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexmoor {
namespace {

// One predicate of each case; two include unknown in their sets. The names label traces, and the
// function-local static builds the list once.
const std::vector<std::pair<std::string, ContextPredicate>>& everyKindOfPredicate() {
    static const std::vector<std::pair<std::string, ContextPredicate>> predicates = {
        {"selection unknown", ContextPredicate::selection(SelectionKind::unknown)},
        {"selection audio", ContextPredicate::selection(SelectionKind::audio)},
        {"window with unknown", ContextPredicate::window({WindowKind::unknown, WindowKind::project})},
        {"track with unknown", ContextPredicate::track({TrackKind::unknown, TrackKind::midi})},
        {"playing", ContextPredicate::playing()},
        {"recording", ContextPredicate::recording()},
    };
    return predicates;
}

TEST(RankingContextTest, UnknownContextSatisfiesNoPredicate) {
    for (const auto& [name, predicate] : everyKindOfPredicate()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(predicate.holds(RankingContext::unknown()));
    }
}

// Unsettled: track and transport are dropped and stay unset, while selection and window still
// hold.
TEST(RankingContextTest, TrackAndTransportCountOnlyOnceSettled) {
    ContextSnapshot snapshot{
        .settled = false,
        .track = TrackInfo{.name = "Bass", .kind = TrackKind::midi},
        .transport = TransportState{.isPlaying = true, .isRecording = true},
        .selection = SelectionKind::midi,
        .window = WindowKind::keyEditor,
    };
    const auto unsettled = RankingContext::from(snapshot);
    EXPECT_EQ(unsettled, (RankingContext{.selection = SelectionKind::midi, .window = WindowKind::keyEditor}));
    EXPECT_FALSE(ContextPredicate::track({TrackKind::midi}).holds(unsettled));
    EXPECT_FALSE(ContextPredicate::playing().holds(unsettled));
    EXPECT_TRUE(ContextPredicate::selection(SelectionKind::midi).holds(unsettled));
    EXPECT_TRUE(ContextPredicate::window({WindowKind::keyEditor}).holds(unsettled));

    snapshot.settled = true;
    const auto settled = RankingContext::from(snapshot);
    EXPECT_EQ(settled.track, TrackKind::midi);
    EXPECT_EQ(settled.isPlaying, true);
    EXPECT_EQ(settled.isRecording, true);
    EXPECT_TRUE(ContextPredicate::track({TrackKind::midi}).holds(settled));
    EXPECT_TRUE(ContextPredicate::recording().holds(settled));

    // Settled but with nothing reported: the track falls back to unknown and both transport flags
    // stay nullopt, so neither transport predicate holds.
    snapshot.track.reset();
    snapshot.transport.reset();
    const auto bare = RankingContext::from(snapshot);
    EXPECT_EQ(bare.track, TrackKind::unknown);
    EXPECT_EQ(bare.isPlaying, std::nullopt);
    EXPECT_EQ(bare.isRecording, std::nullopt);
    EXPECT_FALSE(ContextPredicate::playing().holds(bare));
    EXPECT_FALSE(ContextPredicate::recording().holds(bare));
}

// A reported false and an unreported flag both fail playing(), yet the contexts are unequal and
// hash differently.
TEST(RankingContextTest, PlayingFalseAndAbsentHoldAlikeButDiffer) {
    const RankingContext stopped{.isPlaying = false};
    const RankingContext unreported{};
    EXPECT_FALSE(ContextPredicate::playing().holds(stopped));
    EXPECT_FALSE(ContextPredicate::playing().holds(unreported));
    EXPECT_NE(stopped, unreported);
    EXPECT_NE(std::hash<RankingContext>{}(stopped), std::hash<RankingContext>{}(unreported));
}

TEST(RankingContextTest, WindowSetsHoldForTheirMembersOnly) {
    const auto editors = ContextPredicate::window({WindowKind::keyEditor, WindowKind::drumEditor});
    struct Row {
        WindowKind window;
        bool holds;
    };
    // unknown is not in the set, so it fails like any non-member.
    for (const Row& row : {Row{WindowKind::drumEditor, true}, Row{WindowKind::keyEditor, true},
                           Row{WindowKind::project, false}, Row{WindowKind::unknown, false}}) {
        SCOPED_TRACE(std::string(toString(row.window)));
        EXPECT_EQ(editors.holds(RankingContext{.window = row.window}), row.holds);
    }
}

TEST(RankingContextTest, PredicatesCompareByCaseAndPayload) {
    const auto& all = everyKindOfPredicate();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j) {
            SCOPED_TRACE(all[i].first + " / " + all[j].first);
            // Only the diagonal is equal, so the same case with another payload, such as selection
            // unknown against selection audio, compares unequal.
            EXPECT_EQ(all[i].second == all[j].second, i == j);
        }
    // The track set {fx, vca} hashes the same as {vca, fx}.
    EXPECT_EQ(std::hash<ContextPredicate>{}(ContextPredicate::track({TrackKind::fx, TrackKind::vca})),
              std::hash<ContextPredicate>{}(ContextPredicate::track({TrackKind::vca, TrackKind::fx})));
}

}  // namespace
}  // namespace vexmoor
