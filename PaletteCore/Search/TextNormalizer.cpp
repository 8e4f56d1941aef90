/*
 * Splits text into the words search compares. `tokenize` resets a `Tokenizer`, then `runPass`
 * walks the characters: plain bytes on the ASCII fast path, grapheme clusters otherwise. It hands
 * each character and its neighbours to `consume`, which grows the current word, folding each
 * character through a per-thread cache. `consume` calls `flush` to close the word at separators,
 * signs and case or digit boundaries. `normalize` joins the resulting texts with blanks, and the
 * word sets are built once on first use.
 */
#include "PaletteCore/Search/TextNormalizer.hpp"

#include "PaletteCore/Support/BufferReuse.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <limits>
#include <unordered_map>

namespace vexmoor {
namespace {

using Sign = NormalizedWord::Sign;

// One character of the input with the classes the rules ask about.
struct Character {
    // Offset and width are in UTF-16 units of the input, as `sourceRange` needs.
    std::string_view text;
    std::size_t offset = 0;
    std::size_t width = 0;
    bool isLetter = false;      // first scalar Alphabetic
    bool isNumber = false;      // first scalar of any numeric type
    bool isASCIIDigit = false;  // exactly one scalar 0-9

    bool isASCIIScalar() const { return text.size() == 1; }
};

// Only the first scalar decides the letter and number classes, but a digit must be the whole
// cluster, so "5" with a combining mark is a number yet not an ASCII digit.
Character classify(const unicode::Grapheme& g) {
    Character c{.text = g.text, .offset = g.utf16Offset, .width = g.utf16Width};
    std::size_t pos = 0;
    const char32_t first = unicode::decodeScalar(g.text, pos);
    c.isLetter = unicode::isAlphabetic(first);
    c.isNumber = unicode::isNumeric(first);
    c.isASCIIDigit = pos == g.text.size() && first >= U'0' && first <= U'9';
    return c;
}

// ASCII characters are judged directly, skipping the Unicode lookup.
bool isUppercase(const Character& c) {
    if (c.isASCIIScalar()) return c.text[0] >= 'A' && c.text[0] <= 'Z';
    return unicode::isUppercaseCharacter(c.text);
}

bool isLowercase(const Character& c) {
    if (c.isASCIIScalar()) return c.text[0] >= 'a' && c.text[0] <= 'z';
    return unicode::isLowercaseCharacter(c.text);
}

// Appends the folded character and returns how many scalars it added.
std::size_t appendFolded(std::string& out, std::string_view character) {
    if (character.size() == 1) {
        char c = character[0];
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            return 1;
        }
    }
    // CR LF is one cluster of two scalars, kept as is and counted as two, so range recording adds
    // two entries.
    if (character == "\r\n") {
        out.append(character);
        return 2;
    }
    // Folding goes through ICU and allocates; the characters met are few,
    // so their forms are kept per thread and typing them again is free.
    struct Folded {
        std::string text;
        std::size_t scalars = 0;
    };
    constexpr std::size_t maxKept = 4096;
    thread_local std::unordered_map<std::string, Folded, StringHash, std::equal_to<>> kept;
    auto found = kept.find(character);
    if (found == kept.end()) {
        // Dropping the whole cache when full caps memory at 4096 entries per thread without
        // tracking use.
        if (kept.size() >= maxKept) kept.clear();
        std::string folded = unicode::foldCaseAndDiacritics(character);
        const std::size_t scalars = unicode::scalarCount(folded);
        // Lookup takes the view without allocating; only a miss copies the key into an owned
        // string.
        found = kept.emplace(std::string(character), Folded{std::move(folded), scalars}).first;
    }
    out.append(found->second.text);
    return found->second.scalars;
}

// The decimal value of ASCII digits, saturating at the largest int64.
std::int64_t decimalValue(std::string_view digits) {
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (char d : digits) {
        const int digit = d - '0';
        // The test comes before the multiply, so nothing overflows: value * 10 + digit exceeds the
        // limit exactly when value > (limit - digit) / 10. For "9223372036854775808" the last step
        // has value 922337203685477580 against 922337203685477579, so the limit is returned.
        if (value > (limit - digit) / 10) return limit;
        value = value * 10 + digit;
    }
    return value;
}

// A word is emitted only when text was gathered, and its range ends at `end`, the offset of the
// character that closed it. A pending sign is cleared even when no digits followed.
void flush(Tokenizer& t, std::size_t end) {
    if (!t.text.empty()) {
        // Range lists stay parallel to `words`, one entry per word, and only when asked for.
        if (t.recordsRanges)
            appendReusing(t.scalarRanges, t.spareRanges).assign(t.currentRanges.begin(), t.currentRanges.end());
        NormalizedWord& word = appendReusing(t.words, t.spareWords);
        word.sourceRange = {t.start, end};
        word.joinsPrevious = t.joinsPrevious;
        word.text.clear();
        if (t.isDigitRun) {
            // The value is unsigned and the sign goes only into the text, so " -12" gives text
            // "-12", number 12 and sign minus.
            word.number = decimalValue(t.text);
            if (t.sign == Sign::plus) word.text.push_back('+');
            if (t.sign == Sign::minus) word.text.push_back('-');
            word.text.append(t.text);
            word.sign = t.sign;
        } else {
            word.number.reset();
            word.sign = Sign::none;
            word.text.append(t.text);
        }
    }
    // The buffers keep their capacity for the next word.
    t.text.clear();
    t.sign = Sign::none;
    t.lastWasLowercase = false;
    t.currentRanges.clear();
}

// What the sign rule needs to know of the characters around one.
struct Neighbours {
    bool previousIsLetter = false;
    bool previousIsNumber = false;
    bool nextIsASCIIDigit = false;  // false at the end
};

void consume(Tokenizer& t, const Character& c, const Neighbours& around) {
    // A sign always ends the current word, and the next word never joins across it.
    if (c.text == "+" || c.text == "-") {
        flush(t, c.offset);
        t.joinsPrevious = false;
        // After a letter a sign only separates ("x-5" is x and an unsigned
        // 5); between numbers it is an operator ("5-3").
        if (around.previousIsLetter) return;
        // Without a digit after it, or after a number, the sign is just a separator: "5-3" gives
        // unsigned 5 and 3, while " -3" keeps the sign.
        if (!around.nextIsASCIIDigit || around.previousIsNumber) return;
        t.sign = c.text == "+" ? Sign::plus : Sign::minus;
        t.start = c.offset;
        t.isDigitRun = true;
        // The sign's range is recorded first, so the word's scalar ranges cover its sign.
        if (t.recordsRanges) t.currentRanges.push_back({c.offset, c.offset + c.width});
        return;
    }
    if (c.isLetter || c.isNumber) {
        if (!t.text.empty()) {
            // Only a lower-to-upper change splits letters, so "MIDIRemote"
            // stays one word while "camelCase" splits.
            const bool split =
                c.isASCIIDigit || !t.lastWasLowercase ? c.isASCIIDigit != t.isDigitRun : t.isDigitRun || isUppercase(c);
            if (split) {
                flush(t, c.offset);
                // The new word follows with no separator, so it is marked as joining.
                t.joinsPrevious = true;
            }
        }
        if (t.text.empty()) {
            // A signed number keeps its start at the sign.
            if (t.sign == Sign::none) t.start = c.offset;
            t.isDigitRun = c.isASCIIDigit;
        }
        const std::size_t scalars = appendFolded(t.text, c.text);
        // Each scalar of the folded output gets the source range of the character it came from, so
        // a character folding to two scalars adds two equal ranges.
        if (t.recordsRanges) t.currentRanges.insert(t.currentRanges.end(), scalars, {c.offset, c.offset + c.width});
        t.lastWasLowercase = isLowercase(c);
        return;
    }
    // Blanks, punctuation and any other class end the word without joining.
    flush(t, c.offset);
    t.joinsPrevious = false;
}

// Feeds every character to `consume` with its neighbours, then flushes at
// the end of the text. `next` fills in the following character or answers
// false; two slots alternate so no character is copied.
template <class Next>
void runPass(Tokenizer& t, Next&& next) {
    Character slots[2];
    std::size_t current = 0;
    bool hasCurrent = next(slots[0]);
    bool previousIsLetter = false;
    bool previousIsNumber = false;
    std::size_t end = 0;
    while (hasCurrent) {
        const Character& c = slots[current];
        Character& following = slots[current ^ 1];
        // The next character is read ahead into the other slot, so `consume` learns whether a
        // digit follows a sign.
        const bool hasNext = next(following);
        consume(t, c,
                {.previousIsLetter = previousIsLetter,
                 .previousIsNumber = previousIsNumber,
                 .nextIsASCIIDigit = hasNext && following.isASCIIDigit});
        end = c.offset + c.width;
        previousIsLetter = c.isLetter;
        previousIsNumber = c.isNumber;
        hasCurrent = hasNext;
        current ^= 1;
    }
    // The last word is closed at the end of the final character.
    flush(t, end);
}

WordSet makeSet(std::initializer_list<const char*> words) { return WordSet(words.begin(), words.end()); }

}  // namespace

std::optional<NormalizedWord::Sign> NormalizedWord::signFromRawValue(std::int8_t raw) {
    switch (raw) {
        case 0:
            return Sign::none;
        case 1:
            return Sign::plus;
        case -1:
            return Sign::minus;
        default:
            return std::nullopt;
    }
}

Tokenizer TextNormalizer::tokenize(std::string_view text, bool recordsRanges) {
    Tokenizer t;
    // A small first reservation covers typical short queries.
    if (!text.empty()) t.words.reserve(4);
    tokenize(text, recordsRanges, t);
    return t;
}

void TextNormalizer::tokenize(std::string_view text, bool recordsRanges, Tokenizer& t) {
    // Words of the previous pass move to the spares, where their buffers can be used again, before
    // the results are cleared.
    for (NormalizedWord& word : t.words) t.spareWords.push_back(std::move(word));
    for (std::vector<UTF16Range>& ranges : t.scalarRanges) t.spareRanges.push_back(std::move(ranges));
    t.words.clear();
    t.scalarRanges.clear();
    t.text.clear();
    t.start = 0;
    t.sign = Sign::none;
    t.isDigitRun = false;
    t.lastWasLowercase = false;
    t.joinsPrevious = false;
    t.recordsRanges = recordsRanges;
    t.currentRanges.clear();
    // An empty text leaves the results empty, with state reset.
    if (text.empty()) return;
    if (unicode::isASCII(text)) {
        // Bytes are characters and UTF-16 units here (CR LF is the one
        // two-byte character); no grapheme segmentation needed.
        std::size_t pos = 0;
        runPass(t, [&](Character& c) {
            if (pos >= text.size()) return false;
            const char b = text[pos];
            // In ASCII each byte is one UTF-16 unit, and CR LF is taken as one two-byte character,
            // as grapheme segmentation would.
            const std::size_t width = b == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
            const bool digit = b >= '0' && b <= '9';
            c.text = text.substr(pos, width);
            c.offset = pos;
            c.width = width;
            // Only ASCII letters and digits build words; every other byte separates.
            c.isLetter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
            c.isNumber = digit;
            c.isASCIIDigit = digit;
            pos += width;
            return true;
        });
    } else {
        unicode::GraphemeCursor cursor(text);
        unicode::Grapheme g;
        runPass(t, [&](Character& c) {
            if (!cursor.next(g)) return false;
            c = classify(g);
            return true;
        });
    }
}

std::vector<NormalizedWord> TextNormalizer::words(std::string_view text) {
    // The words are moved out of the temporary tokenizer rather than copied.
    return std::move(tokenize(text, false).words);
}

std::string TextNormalizer::normalize(std::string_view text) {
    const Tokenizer t = tokenize(text, false);
    std::string out;
    // The input length is a first guess at capacity, not a bound.
    out.reserve(text.size());
    for (const NormalizedWord& word : t.words) {
        if (!out.empty()) out.push_back(' ');
        out.append(word.text);
    }
    return out;
}

void TextNormalizer::normalize(std::string_view text, Tokenizer& words, std::string& out) {
    // The text is tokenized into the caller's tokenizer, and `out` is cleared first, so old
    // content never leaks into the result.
    tokenize(text, false, words);
    out.clear();
    for (const NormalizedWord& word : words.words) {
        if (!out.empty()) out.push_back(' ');
        out.append(word.text);
    }
}

std::string TextNormalizer::fold(std::string_view character) {
    std::string out;
    appendFolded(out, character);
    return out;
}

const WordSet& TextNormalizer::stopWords() {
    // Built once on first call, which C++ makes thread-safe.
    static const WordSet set = makeSet({"to", "in", "on", "of", "for", "and", "from", "all", "the", "a"});
    return set;
}

const WordSet& TextNormalizer::spanishFunctionWords() {
    static const WordSet set =
        makeSet({"de", "del", "la", "el", "los", "las", "en", "y", "con", "para", "por", "un", "una", "al", "lo"});
    return set;
}

const WordSet& TextNormalizer::optionalQueryWords() {
    static const WordSet set = [] {
        // The English set is copied and the Spanish words added; a word in both would appear once.
        WordSet both = stopWords();
        both.insert(spanishFunctionWords().begin(), spanishFunctionWords().end());
        return both;
    }();
    return set;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::NormalizedWord>::operator()(const vexmoor::NormalizedWord& word) const noexcept {
    // Every field that `operator==` compares is mixed in, so equal words hash equally.
    std::size_t seed = std::hash<std::string>{}(word.text);
    vexmoor::hashAppend(seed, word.sourceRange);
    vexmoor::hashAppend(seed, word.number);
    vexmoor::hashAppend(seed, static_cast<int>(word.sign));
    vexmoor::hashAppend(seed, word.joinsPrevious);
    return seed;
}
