#include "PaletteCore/Search/PreparedQuery.hpp"

#include "PaletteCore/Search/SearchIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {
namespace {

using Scope = Synonyms::Target::Scope;

SearchItem titled(std::string title, std::vector<std::string> types = {}) {
    static int next = 0;
    UUID id{};
    id.bytes[15] = static_cast<std::uint8_t>(++next);
    return SearchItem{.ref = ItemRef::macro(id),
                      .kind = SearchItem::Kind::userMacro(),
                      .title = std::move(title),
                      .subCategories = std::move(types)};
}

SearchIndex build(std::vector<SearchItem> items, Synonyms synonyms = Synonyms::none()) {
    return SearchIndex(std::move(items), std::move(synonyms));
}

// The vocabulary id of a text; fails the test when it is absent.
std::int32_t vocab(const SearchIndex& index, std::u32string_view text) {
    for (std::int32_t id = 0; id < index.vocabCount(); ++id) {
        const auto start = index.vocabChars().begin() + index.vocabStart()[static_cast<std::size_t>(id)];
        if (std::u32string_view(&*start, static_cast<std::size_t>(index.vocabLength()[static_cast<std::size_t>(id)])) ==
            text)
            return id;
    }
    ADD_FAILURE() << "no vocabulary entry";
    return 0;
}

std::vector<char32_t> scalars(std::u32string_view text) { return {text.begin(), text.end()}; }

TEST(PreparedQueryTest, ScoresOfOneWordAgainstReverb) {
    const SearchIndex index = build({titled("Reverb")});
    struct Row {
        const char* query;
        MatchKind kind;
        float score;
        int covered;
    };
    const Row rows[] = {
        {"reverb", MatchKind::exact, 1.0f, 6},
        {"rev", MatchKind::prefix, 0.75f, 3},
        {"re", MatchKind::prefix, 2 * 0.3f / 6 + 0.6f, 2},  // about 0.7
        {"verb", MatchKind::infix, 0.5f, 4},
        // Infixes are tried before subsequences.
        {"erb", MatchKind::infix, 0.5f, 3},
        {"revreb", MatchKind::typo, 0.4f, 6},  // one transposition
        {"revx", MatchKind::typo, 0.4f, 4},    // one substitution within "reve"
        {"revwrb", MatchKind::typo, 0.4f, 6},
        {"rvb", MatchKind::subsequence, 0.3f, 3},
        // Two scalars get only exact and prefix; three never a typo.
        {"rb", MatchKind::none, 0.0f, 0},
        {"rex", MatchKind::none, 0.0f, 0},
        // A letter the word lacks rules out all but a typo.
        {"reverbz", MatchKind::typo, 0.4f, 6},
        {"rvbz", MatchKind::none, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const PreparedQuery q = index.prepare(row.query);
        ASSERT_EQ(q.tokenCount(), 1u);
        const std::int32_t unitRow = q.units()[0].row;
        EXPECT_EQ(q.kind(unitRow, 0), row.kind);
        EXPECT_EQ(q.score(unitRow, 0), row.score);
        EXPECT_EQ(q.covered(unitRow, 0), row.covered);
        EXPECT_EQ(q.unit(unitRow, 0), row.kind == MatchKind::none ? -1 : 0);
        // Without synonyms the token's row is the unit's row again.
        EXPECT_EQ(q.score(q.tokens()[0].singleRow, 0), row.score);
    }
    EXPECT_EQ(index.prepare("rev").score(0, 0), 0.75f);  // exactly, in 32-bit floats
}

TEST(PreparedQueryTest, LongerWordsTolerateTwoEdits) {
    const SearchIndex index = build({titled("Abcdefghij")});
    // Two transpositions: a typo at 8 scalars, nothing at 7.
    EXPECT_EQ(index.prepare("badcefgh").kind(0, 0), MatchKind::typo);
    EXPECT_EQ(index.prepare("badcefg").kind(0, 0), MatchKind::none);
    // Compared with prefixes one longer than the unit at most.
    EXPECT_EQ(index.prepare("abcdxfgh").kind(0, 0), MatchKind::typo);
}

TEST(PreparedQueryTest, NumbersMatchNumbersOnly) {
    const SearchIndex index = build({titled("Nudge 3"), titled("Nudge +3"), titled("Nudge -3"), titled("Level 4")});
    const std::int32_t nudge = vocab(index, U"nudge"), plain = vocab(index, U"3"), plus = vocab(index, U"+3"),
                       minus = vocab(index, U"-3"), four = vocab(index, U"4");
    struct Row {
        const char* query;
        float plain, plus, minus;
    };
    const Row rows[] = {
        {"3", 1.0f, 0.9f, 0.9f},
        {"+3", 0.0f, 1.0f, 0.0f},
        {"-3", 0.0f, 0.0f, 1.0f},
        {"33", 0.0f, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        const PreparedQuery q = index.prepare(row.query);
        EXPECT_EQ(q.score(0, plain), row.plain);
        EXPECT_EQ(q.score(0, plus), row.plus);
        EXPECT_EQ(q.score(0, minus), row.minus);
        EXPECT_EQ(q.score(0, nudge), 0.0f);
        EXPECT_EQ(q.score(0, four), 0.0f);
        if (row.plus > 0) {
            EXPECT_EQ(q.kind(0, plus), MatchKind::number);
            EXPECT_EQ(q.covered(0, plus), 2);  // the entry's whole length
        }
    }
    // Text never matches a numeric entry.
    EXPECT_EQ(index.prepare("nudge").score(0, plain), 0.0f);
}

TEST(PreparedQueryTest, WordlessQueriesAreEmpty) {
    const SearchIndex index = build({titled("Reverb")});
    for (const char* text : {"", "  ", "...  --"}) {
        SCOPED_TRACE(text);
        const PreparedQuery q = index.prepare(text);
        EXPECT_TRUE(q.isEmpty());
        EXPECT_TRUE(q.units().empty());
        EXPECT_TRUE(q.rowScore().empty());
        EXPECT_TRUE(q.rowUnit().empty());
        EXPECT_EQ(q.normalized(), "");
        EXPECT_FALSE(q.hasNumberToken());
        EXPECT_EQ(q.text(), text);
    }
}

TEST(PreparedQueryTest, OnlyTheFirst32WordsBecomeTokens) {
    const SearchIndex index = build({titled("Reverb")});
    std::string text, normalized;
    for (int w = 0; w < 40; ++w) {
        const std::string word = {'w', static_cast<char>('a' + w % 26), static_cast<char>('a' + w / 26)};
        text += (w ? " " : "") + word;
    }
    text += " 7";
    const PreparedQuery q = index.prepare(text);
    EXPECT_EQ(q.tokenCount(), PreparedQuery::maxWords);
    EXPECT_EQ(q.normalized(), TextNormalizer::normalize(text));  // all 41 words
    EXPECT_FALSE(q.hasNumberToken());                            // the number is the 41st
    EXPECT_EQ(q.rowScore().size(), 64u * 1u);                    // 32 units, 32 token rows
}

TEST(PreparedQueryTest, RepeatedWordsShareAUnit) {
    const SearchIndex index = build({titled("Reverb")});
    const PreparedQuery q = index.prepare("rev Rev");
    ASSERT_EQ(q.tokenCount(), 2u);
    ASSERT_EQ(q.units().size(), 1u);
    EXPECT_EQ(q.units()[0].row, 0);
    EXPECT_EQ(q.tokens()[0].singleRow, 1);
    EXPECT_EQ(q.tokens()[1].singleRow, 2);
    EXPECT_EQ(q.score(2, 0), 0.75f);
}

TEST(PreparedQueryTest, TokenFlagsAndNumberTokens) {
    const SearchIndex index = build({titled("Reverb")});
    const PreparedQuery q = index.prepare("the de eq3 x ab \u00e9t\u00e9");
    ASSERT_EQ(q.tokenCount(), 7u);  // eq3 is two words
    const auto t = q.tokens();
    EXPECT_TRUE(t[0].isOptional);
    EXPECT_FALSE(t[0].isIgnorable);  // an English stop word
    EXPECT_TRUE(t[1].isOptional);
    EXPECT_TRUE(t[1].isIgnorable);
    EXPECT_TRUE(t[2].isAcronymCandidate);   // "eq"
    EXPECT_FALSE(t[3].isAcronymCandidate);  // "3"
    EXPECT_FALSE(t[4].isAcronymCandidate);  // "x": one scalar
    EXPECT_TRUE(t[5].isAcronymCandidate);
    EXPECT_EQ(t[6].text, "ete");
    EXPECT_EQ(t[6].scalars, scalars(U"ete"));
    EXPECT_TRUE(q.hasNumberToken());
    EXPECT_EQ(q.normalized(), "the de eq 3 x ab ete");

    EXPECT_TRUE(index.prepare("x").hasNumberToken());
    EXPECT_TRUE(index.prepare("track 3").hasNumberToken());
    EXPECT_FALSE(index.prepare("xy track").hasNumberToken());
}

TEST(PreparedQueryTest, SynonymsFillTheTokenRowsBelowTheWord) {
    const Synonyms synonyms({{"verb", {"reverb"}}, {"sa", {"select all"}}, {"3", {"three"}}}, {{"comp", {"Dynamics"}}});
    const SearchIndex index = build(
        {titled("Reverb"), titled("Verbose"), titled("Comp", {"Dynamics"}), titled("Select All"), titled("Three")},
        synonyms);
    const std::int32_t reverb = vocab(index, U"reverb"), verbose = vocab(index, U"verbose"),
                       dynamics = vocab(index, U"dynamics"), comp = vocab(index, U"comp");

    const PreparedQuery verb = index.prepare("verb");
    ASSERT_EQ(verb.units().size(), 2u);  // verb, reverb
    const PreparedQuery::Token& v = verb.tokens()[0];
    EXPECT_EQ(v.singleRow, v.typeRow);
    // The synonym wins where it scores higher, at 0.9 of its score, with its
    // own unit and kind.
    EXPECT_EQ(verb.score(v.singleRow, reverb), 0.9f);
    EXPECT_EQ(verb.unit(v.singleRow, reverb), 1);
    EXPECT_EQ(verb.kind(v.singleRow, reverb), MatchKind::exact);
    EXPECT_EQ(verb.covered(v.singleRow, reverb), 6);
    // Elsewhere the word keeps its own score.
    EXPECT_EQ(verb.score(v.singleRow, verbose), 4 * 0.3f / 7 + 0.6f);
    EXPECT_EQ(verb.unit(v.singleRow, verbose), 0);

    // A plug-in-type synonym counts in the type row only.
    const PreparedQuery compQuery = index.prepare("comp");
    const PreparedQuery::Token& c = compQuery.tokens()[0];
    ASSERT_NE(c.typeRow, c.singleRow);
    EXPECT_EQ(compQuery.score(c.singleRow, dynamics), 0.0f);
    EXPECT_EQ(compQuery.score(c.typeRow, dynamics), 0.9f);
    EXPECT_EQ(compQuery.score(c.typeRow, comp), 1.0f);
    EXPECT_EQ(compQuery.unit(c.typeRow, comp), 0);

    // A multi-word synonym is a phrase over its words' own rows.
    const PreparedQuery sa = index.prepare("sa");
    ASSERT_EQ(sa.units().size(), 3u);  // sa, select, all
    ASSERT_EQ(sa.tokens()[0].phrases.size(), 1u);
    EXPECT_EQ(sa.tokens()[0].phrases[0],
              (PreparedQuery::Phrase{.unitRows = {1, 2}, .units = {1, 2}, .scope = Scope::anyField}));
    EXPECT_EQ(sa.tokens()[0].singleRow, 3);

    // A number gets no synonyms.
    const PreparedQuery three = index.prepare("3");
    EXPECT_EQ(three.units().size(), 1u);
    EXPECT_EQ(three.score(three.tokens()[0].singleRow, vocab(index, U"three")), 0.0f);
}

TEST(PreparedQueryTest, RowUnitIsUnsetExactlyWhereTheScoreIsZero) {
    const SearchIndex index = build(
        {titled("Reverb Room"), titled("Nudge +3 Left"), titled("Select All Tracks"), titled("Comp", {"Dynamics"})},
        Synonyms::standard());
    const PreparedQuery q = index.prepare("verb sel 3 comp tr x");
    ASSERT_EQ(q.rowScore().size(), q.rowUnit().size());
    for (std::size_t c = 0; c < q.rowScore().size(); ++c) {
        EXPECT_EQ(q.rowUnit()[c] == -1, q.rowScore()[c] == 0.0f) << c;
        EXPECT_EQ(q.rowKind()[c] == 0, q.rowScore()[c] == 0.0f) << c;
    }
}

// Each row lists exactly its cells that score, which walks over a row
// read instead of the whole row.
void expectScoringCellsListed(const PreparedQuery& q) {
    const auto width = static_cast<std::size_t>(q.vocabCount());
    const std::size_t rows = width == 0 ? 0 : q.rowScore().size() / width;
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::size_t> scoring;
        for (std::size_t c = r * width; c < (r + 1) * width; ++c)
            if (q.rowScore()[c] > 0) scoring.push_back(c);
        const auto listed = q.scoringCells(static_cast<std::int32_t>(r));
        std::vector<std::size_t> sorted(listed.begin(), listed.end());
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, scoring) << "row " << r;
    }
}

// Preparing into a query used before gives what a fresh one gives, however
// the earlier queries were shaped.
TEST(PreparedQueryTest, PreparingAgainEqualsPreparingAfresh) {
    const SearchIndex index = build({titled("Reverb Room"), titled("Select All Tracks"), titled("Nudge +3"),
                                     titled("Comp", {"Dynamics"}), titled("Quantize Notes")},
                                    Synonyms::standard());
    PreparedQuery reused;
    for (const char* text : {"verb sel comp quant trk", "r", "", "bucle sel x 3 +3 de la", "quantize notes", "comp",
                             "verb verb verb", "s"}) {
        SCOPED_TRACE(text);
        index.prepare(text, reused);
        EXPECT_EQ(reused, index.prepare(text));
        expectScoringCellsListed(reused);
    }
    // Typed letter by letter, words kept from one keystroke to the next
    // (also moved, turned into a number or a signed one, or a synonym of
    // another word) give their rows as scored afresh.
    for (const char* text : {"verb sel 3 +3", "sel verb -3 3 x", "trk verb", "verb trk de la"})
        for (std::string typed; const char c : std::string_view(text)) {
            typed.push_back(c);
            SCOPED_TRACE(typed);
            index.prepare(typed, reused);
            ASSERT_EQ(reused, index.prepare(typed));
            expectScoringCellsListed(reused);
        }
}

// The rows of a word scored by one index are never taken for another's,
// even one with as many vocabulary entries, nor for an index moved from.
TEST(PreparedQueryTest, PreparingForAnotherIndexScoresAfresh) {
    SearchIndex first = build({titled("Reverb Room"), titled("Select Tracks")});
    const SearchIndex second = build({titled("Delay Hall"), titled("Mute Lanes")});
    ASSERT_EQ(first.vocabCount(), second.vocabCount());
    PreparedQuery reused;
    for (const SearchIndex* index : std::vector<const SearchIndex*>{&first, &second, &first, &second}) {
        index->prepare("re la", reused);
        EXPECT_EQ(reused, index->prepare("re la"));
    }
    first.prepare("re la", reused);
    const SearchIndex moved = std::move(first);
    first = build({titled("Delay Hall"), titled("Mute Lanes")});
    first.prepare("re la", reused);
    EXPECT_EQ(reused, second.prepare("re la"));
    moved.prepare("re la", reused);
    EXPECT_EQ(reused, moved.prepare("re la"));
}

TEST(PreparedQueryTest, MatchKindRawValues) {
    EXPECT_EQ(matchKindFromRawValue(0), MatchKind::none);
    EXPECT_EQ(matchKindFromRawValue(6), MatchKind::subsequence);
    EXPECT_EQ(matchKindFromRawValue(7), std::nullopt);
    EXPECT_EQ(matchKindFromRawValue(255), std::nullopt);
    for (std::uint8_t raw = 0; raw < 7; ++raw)
        EXPECT_EQ(isPrefixLike(static_cast<MatchKind>(raw)), raw >= 1 && raw <= 3) << int(raw);
}

TEST(PreparedQueryTest, TypoTestAndSubstringOffset) {
    TypoRows rows;
    struct Row {
        std::u32string_view unit, word;
        int distance;
        bool matches;
    };
    const Row cases[] = {
        {U"revreb", U"reverb", 1, true},   // transposition
        {U"reverb", U"reverbs", 1, true},  // a prefix of the word
        {U"reverbs", U"reverb", 1, true},  // one too many
        {U"reverbsx", U"reverb", 1, false}, {U"rxvxrb", U"reverb", 1, false},
        {U"rxvxrb", U"reverb", 2, true},    {U"abcd", U"ab", 1, false},  // the word is too short
        {U"abcd", U"abc", 1, true},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(std::string(c.unit.begin(), c.unit.end()) + " / " + std::string(c.word.begin(), c.word.end()));
        EXPECT_EQ(rows.typoPrefixMatches(c.unit, c.word, c.distance), c.matches);
    }

    EXPECT_EQ(substringOffset(std::u32string_view(U"reverb"), std::u32string_view(U"verb")), 2u);
    EXPECT_EQ(substringOffset(std::u32string_view(U"reverb"), std::u32string_view(U"rev")), std::nullopt);  // never 0
    EXPECT_EQ(substringOffset(std::u32string_view(U"abab"), std::u32string_view(U"ab")), 2u);
    EXPECT_EQ(substringOffset(std::u32string_view(U"ab"), std::u32string_view(U"ab")), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
