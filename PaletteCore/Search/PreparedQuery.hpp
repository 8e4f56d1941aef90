#pragma once

#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Search/TextNormalizer.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexmoor {

// How a query word matched one vocabulary word; stored in a byte per cell.
enum class MatchKind : std::uint8_t {
    none = 0,
    exact = 1,
    prefix = 2,
    number = 3,
    infix = 4,
    typo = 5,
    subsequence = 6
};

// None for 7 and above.
std::optional<MatchKind> matchKindFromRawValue(std::uint8_t raw);
// exact, prefix and number: the match starts at the word's first character.
bool isPrefixLike(MatchKind kind);
// What a unit of `length` characters scores as the start of a longer word
// of `wordLength`: more the more of the word it spells.
inline float prefixScore(std::size_t length, std::size_t wordLength) {
    return static_cast<float>(length) * 0.3f / static_cast<float>(wordLength) + 0.6f;
}

// Scratch rows of the typo distance, kept for every vocabulary word a unit
// is compared with.
class TypoRows {
public:
    // Whether `unit` is within `maxDistance` edits (insertions, deletions,
    // substitutions, transpositions of two neighbours) of a prefix of `word`
    // one shorter, as long as or one longer than `unit`. Both non-empty.
    bool typoPrefixMatches(std::span<const char32_t> unit, std::span<const char32_t> word, int maxDistance);

private:
    std::vector<std::int32_t> cells_;  // three rows of n + 2 entries
};

// The first offset of `needle` in `haystack` from 1 on (0 is never
// reported); none when the needle is not shorter than the haystack or absent.
std::optional<std::size_t> substringOffset(std::span<const char32_t> haystack, std::span<const char32_t> needle);

// A query compiled against one search index: every distinct query word and
// synonym word (a unit) scored once against the whole vocabulary, so that
// matching an item only reads table cells. Valid only with the index that
// prepared it. Preparing again into the same value reuses its buffers.
class PreparedQuery {
public:
    static constexpr std::size_t maxWords = 32;

    // A distinct word of the query or of its synonyms; unit k owns row k.
    struct Unit {
        std::vector<char32_t> scalars;
        std::optional<std::int64_t> number;
        std::int8_t sign = 0;  // raw NormalizedWord::Sign
        std::int32_t row = 0;

        friend bool operator==(const Unit&, const Unit&) = default;
    };

    // A multi-word synonym of a query word; at least two words.
    struct Phrase {
        std::vector<std::int32_t> unitRows;  // own row of each word's unit
        std::vector<std::int32_t> units;
        Synonyms::Target::Scope scope = Synonyms::Target::Scope::anyField;

        friend bool operator==(const Phrase&, const Phrase&) = default;
    };

    // One of the first 32 query words.
    struct Token {
        std::string text;
        std::vector<char32_t> scalars;
        bool isOptional = false;          // a stop word or Spanish function word
        bool isIgnorable = false;         // a Spanish function word that is no stop word
        bool isAcronymCandidate = false;  // letters only, at least two
        // The word and its single-word synonyms of any field.
        std::int32_t singleRow = 0;
        // Also its plug-in-type synonyms; singleRow when it has none.
        std::int32_t typeRow = 0;
        std::vector<Phrase> phrases;

        friend bool operator==(const Token&, const Token&) = default;
    };

    const std::string& text() const { return text_; }
    // All words joined by one blank, also past the 32nd: the exact-match key.
    const std::string& normalized() const { return normalized_; }
    // A number or the word "x" among the first 32 words.
    bool hasNumberToken() const { return hasNumberToken_; }
    std::span<const Token> tokens() const { return {tokens_.data(), tokenCount_}; }
    std::span<const Unit> units() const { return {units_.data(), unitCount_}; }
    bool isEmpty() const { return tokenCount_ == 0; }
    std::size_t tokenCount() const { return tokenCount_; }

    // The tables: one row of vocabCount cells per unit, then per token its
    // single row and, when it differs, its type row.
    std::int32_t vocabCount() const { return vocabCount_; }
    std::span<const float> rowScore() const { return rowScore_; }
    std::span<const std::uint8_t> rowCovered() const { return rowCovered_; }  // scalars covered, at most 255
    std::span<const std::uint8_t> rowKind() const { return rowKind_; }        // raw MatchKind
    std::span<const std::int16_t> rowUnit() const { return rowUnit_; }        // -1 exactly where the score is 0

    std::size_t cell(std::int32_t row, std::int32_t vocab) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(vocabCount_) + static_cast<std::size_t>(vocab);
    }
    float score(std::int32_t row, std::int32_t vocab) const { return rowScore_[cell(row, vocab)]; }
    std::uint8_t covered(std::int32_t row, std::int32_t vocab) const { return rowCovered_[cell(row, vocab)]; }
    MatchKind kind(std::int32_t row, std::int32_t vocab) const {
        return static_cast<MatchKind>(rowKind_[cell(row, vocab)]);
    }
    std::int16_t unit(std::int32_t row, std::int32_t vocab) const { return rowUnit_[cell(row, vocab)]; }
    // The cells of a row that score above 0, in no particular order: a walk
    // over what a row scores on reads these rather than the whole row.
    std::span<const std::size_t> scoringCells(std::int32_t row) const;

    // The query as prepared; the scratch buffers do not count.
    friend bool operator==(const PreparedQuery& a, const PreparedQuery& b);

private:
    friend class SearchIndex;
    class Builder;

    // What one query word brings: its own unit and its synonyms' units.
    struct Plan {
        std::int32_t direct = 0;
        std::vector<std::int32_t> singles;
        std::vector<std::int32_t> typeSingles;
        std::vector<Phrase> phrases;  // first phraseCount in use; units and scope only
        std::size_t phraseCount = 0;
    };

    // Working state of preparation, kept between preparations for its
    // buffers; no part of the query's value.
    struct Scratch {
        Tokenizer words;
        std::vector<std::string> unitTexts;  // per unit in use: the word's text
        std::vector<Plan> plans;
        std::vector<Phrase> sparePhrases;
        TypoRows typo;
        // The preparation before this one: typing changes one word at a
        // time, so the rows of the words it shares are copied, not scored
        // against the vocabulary again.
        struct PastUnit {
            std::optional<std::int64_t> number;
            std::int8_t sign = 0;
            std::int32_t row = 0;
        };
        std::uint64_t tablesIndex = 0;  // identity of the index the tables are of; 0 for none
        std::uint64_t pastIndex = 0;
        std::int32_t pastVocabCount = 0;
        std::vector<std::string> pastUnitTexts;
        std::vector<PastUnit> pastUnits;
        std::vector<float> pastScore;
        std::vector<std::uint8_t> pastCovered;
        std::vector<std::uint8_t> pastKind;
        std::vector<std::int16_t> pastUnit;
        // Per row, the cells a preparation wrote; every other cell holds the
        // fresh values. Kept for the tables in use and those before, so that
        // making tables afresh, copying a row or filling a token row from
        // its sources touches those cells only. A table whose size is not
        // the one its cells were listed for is made afresh whole.
        struct WrittenCells {
            std::vector<std::vector<std::size_t>> rows;  // the first `rowCount` in use
            std::size_t rowCount = 0;
            std::size_t tableSize = 0;  // cells of the tables they were listed for
        };
        WrittenCells written;
        WrittenCells pastWritten;
    };

    std::string text_;
    std::string normalized_;
    bool hasNumberToken_ = false;
    // Elements past the counts are kept for their buffers.
    std::vector<Token> tokens_;
    std::size_t tokenCount_ = 0;
    std::vector<Unit> units_;
    std::size_t unitCount_ = 0;
    std::int32_t vocabCount_ = 0;
    std::vector<float> rowScore_;
    std::vector<std::uint8_t> rowCovered_;
    std::vector<std::uint8_t> rowKind_;
    std::vector<std::int16_t> rowUnit_;
    Scratch scratch_;
};

}  // namespace vexmoor
