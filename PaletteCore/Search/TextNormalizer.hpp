#pragma once

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/UTF16Range.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vexmoor {

// One word of a text as the search sees it: folded to lower case without
// diacritics, with where it came from in the text.
struct NormalizedWord {
    enum class Sign : std::int8_t { none = 0, plus = 1, minus = -1 };

    // A sign from its raw value; none for anything but -1, 0 and 1.
    static std::optional<Sign> signFromRawValue(std::int8_t raw);

    // For a signed number the sign character followed by the digits ("-12").
    std::string text;
    // In UTF-16 units of the input; a signed number starts at its sign.
    UTF16Range sourceRange;
    // Only for a run of ASCII digits: its value without the sign, or
    // INT64_MAX when it does not fit.
    std::optional<std::int64_t> number;
    Sign sign = Sign::none;
    // Split off the preceding word with no separator between them (camel
    // case or a letter/digit boundary).
    bool joinsPrevious = false;

    bool isNumber() const { return number.has_value(); }

    friend bool operator==(const NormalizedWord&, const NormalizedWord&) = default;
};

using WordSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The state and result of one pass over a text. Callers read `words` and,
// when ranges were asked for, `scalarRanges`; the other fields are the
// pass's working state.
struct Tokenizer {
    std::vector<NormalizedWord> words;
    std::string text;  // folded text of the word being built, without its sign
    std::size_t start = 0;
    NormalizedWord::Sign sign = NormalizedWord::Sign::none;
    bool isDigitRun = false;
    bool lastWasLowercase = false;
    bool joinsPrevious = false;
    bool recordsRanges = false;
    std::vector<UTF16Range> currentRanges;
    // Per word: the source range of every scalar of its text, in order (a
    // sign included), so highlights can map folded text back to the input.
    std::vector<std::vector<UTF16Range>> scalarRanges;
    // Words and range lists of an earlier pass, kept for their buffers so a
    // tokenizer used again does not allocate.
    std::vector<NormalizedWord> spareWords;
    std::vector<std::vector<UTF16Range>> spareRanges;
};

// The one normalizer of search and learning: both sides of every comparison
// go through it, so its rules decide what can match at all.
class TextNormalizer {
public:
    TextNormalizer() = delete;

    static std::vector<NormalizedWord> words(std::string_view text);
    // The words' texts joined by one blank; "" for a text without words.
    static std::string normalize(std::string_view text);
    // The same into `out`, through a tokenizer used before: no allocation
    // once their buffers have grown.
    static void normalize(std::string_view text, Tokenizer& words, std::string& out);
    // The folded form of one character (extended grapheme cluster).
    static std::string fold(std::string_view character);
    static Tokenizer tokenize(std::string_view text, bool recordsRanges);
    // The same pass into a tokenizer used before, reusing its buffers.
    static void tokenize(std::string_view text, bool recordsRanges, Tokenizer& into);

    static const WordSet& stopWords();
    static const WordSet& spanishFunctionWords();
    // Both sets above.
    static const WordSet& optionalQueryWords();
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::NormalizedWord> {
    std::size_t operator()(const vexmoor::NormalizedWord& word) const noexcept;
};
