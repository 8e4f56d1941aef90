#include "PaletteCore/Support/Unicode.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexmoor {
namespace {

TEST(UnicodeTest, CaseMappingsAreFullAndLocaleFree) {
    EXPECT_EQ(unicode::uppercased("stra\u00dfe"), "STRASSE");
    EXPECT_EQ(unicode::uppercased("i"), "I");  // no Turkish dotted I
    EXPECT_EQ(unicode::lowercased("\u00c9COLE"), "\u00e9cole");
    EXPECT_EQ(unicode::caseFolded("Stra\u00dfe"), "strasse");
    EXPECT_TRUE(unicode::equalIgnoringCase("INSTRUMENT", "instrument"));
    EXPECT_FALSE(unicode::equalIgnoringCase("Instruments", "instrument"));
}

TEST(UnicodeTest, FoldingDropsDiacriticsButNotWidth) {
    EXPECT_EQ(unicode::foldCaseAndDiacritics("\u00c9xito"), "exito");
    EXPECT_EQ(unicode::foldCaseAndDiacritics("Cafe\u0301"), "cafe");
    EXPECT_EQ(unicode::foldCaseAndDiacritics("\uff21"), "\uff41");  // full-width A stays full-width
}

TEST(UnicodeTest, WidthFoldingTakesOnlyTheWidthForms) {
    struct Row {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"full-width letters and digits", "\uff21\uff42\uff13", "Ab3"},
        {"ideographic space", "a\u3000b", "a b"},
        {"half-width katakana", "\uff76\uff9e", "\u30ab\u3099"},
        {"full-width yen sign", "\uffe5", "\u00a5"},
        {"ellipsis stays", "\u2026", "\u2026"},
        {"ligature stays", "\ufb01", "\ufb01"},
        {"no-break space stays", "\u00a0", "\u00a0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unicode::foldWidth(row.text), row.expected);
    }
}

TEST(UnicodeTest, FoldingInsensitiveToCaseDiacriticsAndWidth) {
    EXPECT_EQ(unicode::foldCaseDiacriticsAndWidth("\uff21\u00c9"), "ae");
    EXPECT_EQ(unicode::foldCaseDiacriticsAndWidth("Stra\u00dfe"), "strasse");
    // A half-width voiced mark goes like the mark of the composed character.
    EXPECT_EQ(unicode::foldCaseDiacriticsAndWidth("\uff76\uff9e"), unicode::foldCaseDiacriticsAndWidth("\u30ac"));
    // The iota subscript is a mark: removed before case folding could
    // spell it out as a letter.
    EXPECT_EQ(unicode::foldCaseDiacriticsAndWidth("\u1fb3"), "\u03b1");
}

TEST(UnicodeTest, WhiteSpaceProperty) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u0085', U'\u00a0', U'\u2028', U'\u3000', U'\u202f'})
        EXPECT_TRUE(unicode::isWhiteSpace(c)) << static_cast<std::uint32_t>(c);
    for (char32_t c : {U'a', U'\u200b', U'\ufeff', U'\u180e'})
        EXPECT_FALSE(unicode::isWhiteSpace(c)) << static_cast<std::uint32_t>(c);
}

TEST(UnicodeTest, CanonicalEquivalenceAndOrder) {
    EXPECT_TRUE(unicode::equal("caf\u00e9", "cafe\u0301"));
    EXPECT_FALSE(unicode::equal("cafe", "caf\u00e9"));
    EXPECT_EQ(unicode::compare("caf\u00e9", "cafe\u0301"), 0);
    EXPECT_LT(unicode::compare("Z", "a"), 0);
    EXPECT_LT(unicode::compare("a", "\u00e9"), 0);
    EXPECT_EQ(unicode::nfc("cafe\u0301"), "caf\u00e9");
}

// Texts that are already composed are compared and hashed as they are;
// every other spelling must still meet them.
TEST(UnicodeTest, EquivalentSpellingsMeetWhicheverIsComposed) {
    struct Row {
        const char* name;
        std::string a, b;
        bool equivalent;
    };
    const Row rows[] = {
        {"accent", "\u00e9", "e\u0301", true},
        {"Hangul syllable", "\uac00", "\u1100\u1161", true},
        {"excluded from composition", "\u0915\u093c", "\u0958", true},
        {"marks in either order", "\u1ea1\u0301", "a\u0301\u0323", true},
        {"Angstrom sign", "\u00c5", "\u212b", true},
        {"ill-formed byte", "\ufffd", "\xff", true},
        {"cut-off sequence, one replacement per byte", "x\ufffd\ufffd", "x\xe3\x81", true},
        {"composed letters that differ", "\u00e9", "\u00e8", false},
        {"mark against none", "e", "e\u0301", false},
        {"emoji", "\U0001F3B9", "\U0001F3BA", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unicode::equal(row.a, row.b), row.equivalent);
        EXPECT_EQ(unicode::equal(row.b, row.a), row.equivalent);
        EXPECT_EQ(unicode::compare(row.a, row.b) == 0, row.equivalent);
        EXPECT_EQ(unicode::compare(row.a, row.b), -unicode::compare(row.b, row.a));
        if (row.equivalent) {
            EXPECT_EQ(unicode::hash(row.a), unicode::hash(row.b));
            EXPECT_EQ(unicode::nfc(row.b), row.a);
        }
    }
}

TEST(UnicodeTest, OrderIsThatOfTheComposedForms) {
    struct Row {
        const char* a;
        const char* b;
        int order;
    };
    const Row rows[] = {
        {"cmd:Edit/Undo", "cmd:Edit/Undo", 0},
        {"cmd:Edit/Redo", "cmd:Edit/Undo", -1},
        {"cmd:Edit/Undo", "cmd:Edit/Undo 2", -1},
        {"a\u0301", "b", 1},          // composes to U+00E1, after "b"
        {"xa\u0301y", "xbz", 1},      // the same past a common prefix
        {"e", "e\u0301", -1},         // a combining mark after the shared part
        {"e\u0301x", "\u00e9x", 0},   // equivalent spellings
        {"\u00e9a", "e\u0301b", -1},  // equal up to the ASCII characters that differ
        {"\u00e9", "f", 1},
        {"Z", "\u00c0", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " / " + row.b);
        EXPECT_EQ(unicode::compare(row.a, row.b), row.order);
        EXPECT_EQ(unicode::compare(row.b, row.a), -row.order);
    }
}

TEST(UnicodeTest, CanonicalKeysInOrderedContainers) {
    std::set<std::string, unicode::CanonicalLess> keys = {"caf\u00e9", "Zebra", "apple"};
    EXPECT_FALSE(keys.insert("cafe\u0301").second);  // the first spelling stays
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
              (std::vector<std::string>{"Zebra", "apple", "caf\u00e9"}));
    EXPECT_TRUE(keys.contains(std::string_view("cafe\u0301")));
}

TEST(UnicodeTest, CanonicalKeysMeetInOneEntry) {
    std::unordered_map<std::string, int, unicode::CanonicalHash, unicode::CanonicalEqual> map;
    map["caf\u00e9"] = 1;
    map["cafe\u0301"] += 1;
    map["\u212a"] = 5;  // the Kelvin sign composes to a plain K
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find(std::string_view("caf\u00e9"))->second, 2);
    EXPECT_EQ(map.count(std::string_view("K")), 1u);
    EXPECT_EQ(map.count(std::string_view("cafe")), 0u);
}

TEST(UnicodeTest, Properties) {
    EXPECT_TRUE(unicode::isAlphabetic(U'\u00e9'));
    EXPECT_FALSE(unicode::isAlphabetic(U'1'));
    EXPECT_TRUE(unicode::isNumeric(U'\uff11'));  // full-width one
    EXPECT_TRUE(unicode::isNumeric(U'\u00bd'));  // one half
    EXPECT_FALSE(unicode::isNumeric(U'x'));
    EXPECT_TRUE(unicode::isUppercase(U'\u00c9'));
    EXPECT_TRUE(unicode::isLowercase(U'\u00df'));
    EXPECT_EQ(unicode::trimmedWhitespaceAndNewlines("\u00a0 x y\n\u2029"), "x y");
    EXPECT_EQ(unicode::trimmedWhitespaceAndNewlines(" \t "), "");
}

TEST(UnicodeTest, CaseOfWholeCharacters) {
    struct Row {
        const char* name;
        std::string character;
        bool upper, lower;
    };
    const Row rows[] = {
        {"ASCII capital", "A", true, false},
        {"ASCII small", "a", false, true},
        {"digit", "1", false, false},
        {"CR LF", "\r\n", false, false},
        {"precomposed capital", "\u00c9", true, false},
        {"decomposed capital", "E\u0301", true, false},
        {"decomposed small", "e\u0301", false, true},
        {"uncased letter", "\u65e5", false, false},
        {"title case", "\u01c5", false, false},  // Dz with caron: both mappings change it
        {"sharp s", "\u00df", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(unicode::isUppercaseCharacter(row.character), row.upper);
        EXPECT_EQ(unicode::isLowercaseCharacter(row.character), row.lower);
    }
}

TEST(UnicodeTest, GraphemesCarryUTF16Offsets) {
    struct Expected {
        std::string text;
        std::size_t offset, width;
    };
    const std::string input = "\U0001F600 a\u0301\r\nb";
    std::vector<Expected> expected = {
        {"\U0001F600", 0, 2}, {" ", 2, 1}, {"a\u0301", 3, 2}, {"\r\n", 5, 2}, {"b", 7, 1}};
    unicode::GraphemeCursor cursor(input);
    unicode::Grapheme g;
    std::size_t i = 0;
    while (cursor.next(g)) {
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(g.text, expected[i].text);
        EXPECT_EQ(g.utf16Offset, expected[i].offset);
        EXPECT_EQ(g.utf16Width, expected[i].width);
        ++i;
    }
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(unicode::characterCount("a\r\nb"), 3u);
    EXPECT_EQ(unicode::utf16Length(input), 8u);
}

// ASCII runs are split without the rules, the rest with them; where the
// two meet, a mark or joiner still joins the ASCII character before it.
TEST(UnicodeTest, ClustersWhereASCIIMeetsOtherText) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> clusters;
    };
    const Row rows[] = {
        {"accent on the second letter", "ab\u0301c", {"a", "b\u0301", "c"}},
        {"CR LF then a mark", "\r\n\u0301x", {"\r\n", "\u0301", "x"}},
        {"CR then a mark", "a\r\u0301", {"a", "\r", "\u0301"}},
        {"joiner after a letter", "xy\u200dz", {"x", "y\u200d", "z"}},
        {"keycap", "#1\ufe0f\u20e3!", {"#", "1\ufe0f\u20e3", "!"}},
        {"flags", "a\U0001F1E9\U0001F1EA\U0001F1EBb", {"a", "\U0001F1E9\U0001F1EA", "\U0001F1EB", "b"}},
        {"ASCII after other text", "\u00e9ab", {"\u00e9", "a", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unicode::GraphemeCursor cursor(row.text);
        unicode::Grapheme g;
        std::vector<std::string> clusters;
        std::size_t offset = 0;
        while (cursor.next(g)) {
            clusters.emplace_back(g.text);
            EXPECT_EQ(g.utf16Offset, offset);
            offset += g.utf16Width;
        }
        EXPECT_EQ(clusters, row.clusters);
        EXPECT_EQ(offset, unicode::utf16Length(row.text));
    }
}

TEST(UnicodeTest, HorizontalWhitespaceLeavesLineBreaks) {
    EXPECT_EQ(unicode::trimmedHorizontalWhitespace("\t\u00a0 x y\u3000 "), "x y");
    EXPECT_EQ(unicode::trimmedHorizontalWhitespace("\nx\n"), "\nx\n");
    EXPECT_EQ(unicode::trimmedHorizontalWhitespace(" \t "), "");
    EXPECT_FALSE(unicode::isHorizontalWhitespace(U'\u2028'));
}

TEST(UnicodeTest, OtherGeneralCategory) {
    for (char32_t c : {U'\u0001', U'\u007f', U'\u200b', U'\ue000', U'\u0378'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(unicode::hasOtherGeneralCategory(c));
    }
    for (char32_t c : {U'a', U' ', U'\u00a7', U'\u2318', U'\u0301'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(unicode::hasOtherGeneralCategory(c));
    }
}

TEST(UnicodeTest, CharacterPrefixesEndOnABoundary) {
    EXPECT_EQ(unicode::firstCharacter("e\u0301x"), "e\u0301");
    EXPECT_EQ(unicode::firstCharacter("\r\nx"), "\r\n");
    EXPECT_EQ(unicode::firstCharacter("ab"), "a");
    EXPECT_EQ(unicode::firstCharacter(""), "");
    EXPECT_TRUE(unicode::isSingleCharacter("\U0001F1EB\U0001F1F7"));  // one flag
    EXPECT_FALSE(unicode::isSingleCharacter(""));
    EXPECT_FALSE(unicode::isSingleCharacter("ab"));
    EXPECT_TRUE(unicode::hasCharacterPrefix("Shift+A", "Shift+"));
    EXPECT_TRUE(unicode::hasCharacterPrefix("Shift+", "Shift+"));
    EXPECT_TRUE(unicode::hasCharacterPrefix("Shift+\u00e9", "Shift+"));
    EXPECT_FALSE(unicode::hasCharacterPrefix("Shift+\u0301", "Shift+"));  // "+" takes the accent
    EXPECT_FALSE(unicode::hasCharacterPrefix("a\r\n", "a\r"));
    EXPECT_FALSE(unicode::hasCharacterPrefix("Shift", "Shift+"));
}

TEST(UnicodeTest, InvalidUTF8ReadsAsReplacementCharacters) {
    constexpr char32_t bad = 0xFFFD;
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> scalars;
    };
    const Case cases[] = {
        {"lone FF and a cut-off lead", "a\xff\xc3", {U'a', bad, bad}},
        // Only E0...EF start three bytes: F5...FF start nothing.
        {"F9 is no lead byte", "\xf9\x90\x8f", {bad, bad, bad}},
        {"F5 is no lead byte", "\xf5\x80\x80\x80", {bad, bad, bad, bad}},
        {"FF before a letter", "\xff\x80\x80q", {bad, bad, bad, U'q'}},
        {"C0 and C1 are overlong leads", "\xc0\xaf\xc1\xbf", {bad, bad, bad, bad}},
        {"above U+10FFFF", "\xf4\x90\x80\x80", {bad, bad, bad, bad}},
        {"overlong three bytes", "\xe0\x80\xaf", {bad, bad, bad}},
        {"the last of each length", "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", {0x7FF, 0xFFFF, 0x10FFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t pos = 0;
        std::vector<char32_t> scalars;
        while (pos < c.text.size()) scalars.push_back(unicode::decodeScalar(c.text, pos));
        EXPECT_EQ(scalars, c.scalars);
        EXPECT_EQ(unicode::scalarCount(c.text), c.scalars.size());
    }
    EXPECT_EQ(unicode::uppercased("a\xff\xc3").substr(0, 1), "A");
}

// The UTF-16 widths of a text's characters add up to the text's UTF-16
// length, however ill-formed its bytes: positions counted either way agree.
TEST(UnicodeTest, CharacterWidthsAddUpToTheLength) {
    for (const std::string text : {"\xf9\x90\x8fq", "\xe3\x81q\xf0\x9f\x98", "e\xcc\x81\xff\xfe", "\xf8\x88\x80\x80\x80"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        unicode::GraphemeCursor cursor(text);
        unicode::Grapheme g;
        std::size_t sum = 0;
        while (cursor.next(g)) {
            EXPECT_EQ(g.utf16Offset, sum);
            sum += g.utf16Width;
        }
        EXPECT_EQ(sum, unicode::utf16Length(text));
        EXPECT_EQ(unicode::utf16Length(unicode::validUTF8(text)), unicode::utf16Length(text));
    }
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

TEST(UnicodeTest, TrimsByPredicate) {
    EXPECT_EQ(unicode::trimmed("\ufeff\u00a0x\u200by\x01\u2029", unicode::isSeparatorControlOrFormat), "x\u200by");
    EXPECT_EQ(unicode::trimmed("\x7f\t\n", unicode::isSeparatorControlOrFormat), "");
    EXPECT_EQ(unicode::trimmed("\u00e9\u0301", unicode::isSeparatorControlOrFormat), "\u00e9\u0301");
    EXPECT_FALSE(unicode::isSeparatorControlOrFormat(U'a'));
    EXPECT_FALSE(unicode::isSeparatorControlOrFormat(U'\u00e9'));
}

TEST(UnicodeTest, ValidUTF8ReplacesIllFormedBytes) {
    EXPECT_EQ(unicode::validUTF8("a\xff"
                                 "b\xc3"),
              "a\ufffdb\ufffd");
    // A surrogate is not a scalar: each byte is its own ill-formed piece.
    EXPECT_EQ(unicode::validUTF8("\xed\xa0\x80"), "\ufffd\ufffd\ufffd");
    EXPECT_EQ(unicode::validUTF8("caf\u00e9"), "caf\u00e9");
    EXPECT_EQ(unicode::validUTF8("\xf9\x90\x8f"), "\ufffd\ufffd\ufffd");
}

}  // namespace
}  // namespace vexmoor
