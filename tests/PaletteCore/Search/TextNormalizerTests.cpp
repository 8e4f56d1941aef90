#include "PaletteCore/Search/TextNormalizer.hpp"

#include "PaletteCore/Support/Unicode.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace vexmoor {
namespace {

using Sign = NormalizedWord::Sign;

constexpr std::int64_t tooLarge = std::numeric_limits<std::int64_t>::max();

NormalizedWord word(std::string text, std::size_t lower, std::size_t upper, bool joins = false) {
    return {.text = std::move(text), .sourceRange = {lower, upper}, .joinsPrevious = joins};
}

NormalizedWord number(std::string text, std::size_t lower, std::size_t upper, std::int64_t value,
                      Sign sign = Sign::none, bool joins = false) {
    return {
        .text = std::move(text), .sourceRange = {lower, upper}, .number = value, .sign = sign, .joinsPrevious = joins};
}

std::string describe(const std::vector<NormalizedWord>& words) {
    std::ostringstream out;
    for (const NormalizedWord& w : words) {
        out << "[" << w.text << " " << w.sourceRange.lowerBound << ".." << w.sourceRange.upperBound;
        if (w.number) out << " #" << *w.number;
        if (w.sign != Sign::none) out << " sign" << static_cast<int>(w.sign);
        if (w.joinsPrevious) out << " joins";
        out << "] ";
    }
    return out.str();
}

TEST(TextNormalizerTest, WordsFollowTheTokenRules) {
    struct Row {
        const char* name;
        std::string input;
        std::vector<NormalizedWord> expected;
    };
    const Row rows[] = {
        {"empty", "", {}},
        {"separators only", " ,;:/()", {}},
        {"plain words", "Add Track", {word("add", 0, 3), word("track", 4, 9)}},
        {"camel case", "camelCase", {word("camel", 0, 5), word("case", 5, 9, true)}},
        {"hyphen separates", "Pre-Roll", {word("pre", 0, 3), word("roll", 4, 8)}},
        {"capital runs stay together", "MIDIRemote", {word("midiremote", 0, 10)}},
        {"lower then upper", "iPhone", {word("i", 0, 1), word("phone", 1, 6, true)}},
        {"letters then digit", "EQ3", {word("eq", 0, 2), number("3", 2, 3, 3, Sign::none, true)}},
        {"digit then letter", "3D", {number("3", 0, 1, 3), word("d", 1, 2, true)}},
        {"letter digit letter",
         "C4D",
         {word("c", 0, 1), number("4", 1, 2, 4, Sign::none, true), word("d", 2, 3, true)}},
        {"negative number", "-12 dB", {number("-12", 0, 3, 12, Sign::minus), word("d", 4, 5), word("b", 5, 6, true)}},
        {"plus number", "+5", {number("+5", 0, 2, 5, Sign::plus)}},
        {"sign after a blank", "x +5", {word("x", 0, 1), number("+5", 2, 4, 5, Sign::plus)}},
        {"sign after a letter separates", "a+5", {word("a", 0, 1), number("5", 2, 3, 5)}},
        {"minus after a letter separates", "x-1", {word("x", 0, 1), number("1", 2, 3, 1)}},
        {"sign between numbers", "5+5", {number("5", 0, 1, 5), number("5", 2, 3, 5)}},
        {"double minus", "--5", {number("-5", 1, 3, 5, Sign::minus)}},
        {"lone plus", "+", {}},
        {"lone minus", "-", {}},
        {"sign before a letter", "-a", {word("a", 1, 2)}},
        {"sign at the end", "a -", {word("a", 0, 1)}},
        {"leading zeros", "007", {number("007", 0, 3, 7)}},
        {"number too large", std::string(20, '9'), {number(std::string(20, '9'), 0, 20, tooLarge)}},
        {"largest that fits", "9223372036854775807", {number("9223372036854775807", 0, 19, tooLarge)}},
        {"one past the largest", "9223372036854775808", {number("9223372036854775808", 0, 19, tooLarge)}},
        {"diacritics folded", "\u00c9xito", {word("exito", 0, 5)}},
        {"apostrophe separates", "don't", {word("don", 0, 3), word("t", 4, 5)}},
        {"offsets in UTF-16 units", "\U0001F600 ab", {word("ab", 3, 5)}},
        {"full-width digit joins letters", "eq\uff13", {word("eq\uff13", 0, 3)}},
        {"full-width digit splits from ASCII digits", "1\uff12", {number("1", 0, 1, 1), word("\uff12", 1, 2, true)}},
        {"superscript is no number", "x\u00b2", {word("x\u00b2", 0, 2)}},
        {"decomposed capital splits camel case", "abE\u0301c", {word("ab", 0, 2), word("ec", 2, 5, true)}},
        {"uncased letters", "\u65e5\u672c\u8a9e", {word("\u65e5\u672c\u8a9e", 0, 3)}},
        {"CR LF separates", "a\r\nb", {word("a", 0, 1), word("b", 3, 4)}},
        {"sharp s folds to two letters", "Stra\u00dfe", {word("strasse", 0, 6)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto words = TextNormalizer::words(row.input);
        EXPECT_EQ(words, row.expected) << describe(words);

        // ASCII texts take a fast path; after a non-ASCII prefix the same
        // characters take the general one and must give the same words.
        if (row.input.empty() || !unicode::isASCII(row.input)) continue;
        std::vector<NormalizedWord> shifted = {word("e", 0, 1)};
        for (NormalizedWord w : row.expected) {
            w.sourceRange = {w.sourceRange.lowerBound + 2, w.sourceRange.upperBound + 2};
            shifted.push_back(w);
        }
        const auto general = TextNormalizer::words("\u00c9 " + row.input);
        EXPECT_EQ(general, shifted) << describe(general);
    }
}

TEST(TextNormalizerTest, NormalizeJoinsWordTexts) {
    EXPECT_EQ(TextNormalizer::normalize("Add Track"), "add track");
    EXPECT_EQ(TextNormalizer::normalize("Open MixWindow"), "open mix window");
    EXPECT_EQ(TextNormalizer::normalize("Nudge -1 Frame"), "nudge -1 frame");
    EXPECT_EQ(TextNormalizer::normalize("  ...  "), "");
    EXPECT_EQ(TextNormalizer::normalize(""), "");
}

TEST(TextNormalizerTest, FoldIsASCIILowerCaseOrUnicodeFolding) {
    EXPECT_EQ(TextNormalizer::fold("A"), "a");
    EXPECT_EQ(TextNormalizer::fold("-"), "-");
    EXPECT_EQ(TextNormalizer::fold("\r\n"), "\r\n");
    EXPECT_EQ(TextNormalizer::fold("\u00c9"), "e");
    EXPECT_EQ(TextNormalizer::fold("E\u0301"), "e");
    EXPECT_EQ(TextNormalizer::fold("\u00df"), "ss");
    EXPECT_EQ(TextNormalizer::fold("\uff21"), "\uff41");  // width is kept
}

TEST(TextNormalizerTest, ScalarRangesMapFoldedTextBackToTheSource) {
    using R = std::vector<UTF16Range>;
    const Tokenizer plain = TextNormalizer::tokenize("Straße -12", false);
    EXPECT_TRUE(plain.scalarRanges.empty());

    const Tokenizer t = TextNormalizer::tokenize("Stra\u00dfe -12 E\u0301x", true);
    ASSERT_EQ(t.words.size(), 3u);
    ASSERT_EQ(t.scalarRanges.size(), 3u);
    // ß folds to two scalars, both from the one source character.
    EXPECT_EQ(t.scalarRanges[0], (R{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 5}, {5, 6}}));
    // The sign is a scalar of the word's text.
    EXPECT_EQ(t.scalarRanges[1], (R{{7, 8}, {8, 9}, {9, 10}}));
    // A decomposed É is one character of two units that folds to one scalar.
    EXPECT_EQ(t.scalarRanges[2], (R{{11, 13}, {13, 14}}));
    for (std::size_t i = 0; i < t.words.size(); ++i)
        EXPECT_EQ(t.scalarRanges[i].size(), unicode::scalarCount(t.words[i].text));
}

// Bytes that are no UTF-8 count one unit each, the same as the length of
// the text counts them, so no word reaches past the end of its text.
TEST(TextNormalizerTest, WordRangesStayInsideIllFormedText) {
    for (const std::string text : {"\xf9\x90\x8f\x71", "\xff\xfe" "ab \xf5x", "\xe3\x81z \xed\xa0\x80y"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const Tokenizer t = TextNormalizer::tokenize(text, true);
        ASSERT_FALSE(t.words.empty());
        for (const NormalizedWord& w : t.words) EXPECT_LE(w.sourceRange.upperBound, unicode::utf16Length(text));
        for (const auto& ranges : t.scalarRanges)
            for (const UTF16Range& r : ranges) EXPECT_LE(r.upperBound, unicode::utf16Length(text));
    }
    EXPECT_EQ(TextNormalizer::words("\xf9\x90\x8f\x71").back().sourceRange, (UTF16Range{3, 4}));
}

// A tokenizer used again forgets its last text: no word, number, sign or
// range carries over, whatever the earlier texts were.
TEST(TextNormalizerTest, TokenizingAgainEqualsTokenizingAfresh) {
    Tokenizer reused;
    for (const char* text : {"Nudge -12 MixWindow", "Stra\u00dfe x", "", "a", "+3 Set Level 8 of 10", "open"}) {
        for (bool ranges : {true, false}) {
            SCOPED_TRACE(std::string(text) + (ranges ? " with ranges" : ""));
            TextNormalizer::tokenize(text, ranges, reused);
            const Tokenizer fresh = TextNormalizer::tokenize(text, ranges);
            EXPECT_EQ(reused.words, fresh.words);
            EXPECT_EQ(reused.scalarRanges, fresh.scalarRanges);
        }
    }
}

TEST(TextNormalizerTest, WordSets) {
    EXPECT_EQ(TextNormalizer::stopWords().size(), 10u);
    EXPECT_EQ(TextNormalizer::spanishFunctionWords().size(), 15u);
    EXPECT_EQ(TextNormalizer::optionalQueryWords().size(), 25u);
    EXPECT_TRUE(TextNormalizer::stopWords().contains(std::string_view("the")));
    EXPECT_FALSE(TextNormalizer::stopWords().contains(std::string_view("de")));
    EXPECT_TRUE(TextNormalizer::optionalQueryWords().contains(std::string_view("de")));
    EXPECT_TRUE(TextNormalizer::optionalQueryWords().contains(std::string_view("a")));
    EXPECT_FALSE(TextNormalizer::optionalQueryWords().contains(std::string_view("track")));
}

TEST(TextNormalizerTest, SignRawValues) {
    EXPECT_EQ(NormalizedWord::signFromRawValue(0), Sign::none);
    EXPECT_EQ(NormalizedWord::signFromRawValue(1), Sign::plus);
    EXPECT_EQ(NormalizedWord::signFromRawValue(-1), Sign::minus);
    EXPECT_EQ(NormalizedWord::signFromRawValue(2), std::nullopt);
}

// Every real command label yields words in order, inside the label, and
// normalizing again changes nothing.
TEST(RealDataTextNormalizerTest, CubaseCommandLabels) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    std::ifstream file(dir / "cubase" / "command-list-cubase13.tsv");
    std::string line;
    std::getline(file, line);  // header
    std::size_t labels = 0;
    while (std::getline(file, line)) {
        const std::string label = line.substr(line.rfind('\t') + 1);
        SCOPED_TRACE(label);
        const auto words = TextNormalizer::words(label);
        std::size_t previousEnd = 0;
        for (const NormalizedWord& w : words) {
            EXPECT_FALSE(w.text.empty());
            EXPECT_GE(w.sourceRange.lowerBound, previousEnd);
            EXPECT_LT(w.sourceRange.lowerBound, w.sourceRange.upperBound);
            previousEnd = w.sourceRange.upperBound;
        }
        EXPECT_LE(previousEnd, unicode::utf16Length(label));
        const std::string normalized = TextNormalizer::normalize(label);
        EXPECT_EQ(TextNormalizer::normalize(normalized), normalized);
        ++labels;
    }
    EXPECT_GT(labels, 1000u);
}

}  // namespace
}  // namespace vexmoor
