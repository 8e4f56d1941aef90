#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode text operations on UTF-8 strings, with ASCII fast paths: the
// search runs most of these per keystroke. Invalid UTF-8 is read as U+FFFD.
namespace vexmoor::unicode {

bool isASCII(std::string_view text);

// Decodes the scalar at `pos` and advances past it.
char32_t decodeScalar(std::string_view text, std::size_t& pos);
void appendScalar(std::string& out, char32_t scalar);
// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string fromUTF16(std::u16string_view units);
std::size_t utf16Width(char32_t scalar);
std::size_t utf16Length(std::string_view text);
std::size_t scalarCount(std::string_view text);

// Canonical composition; texts that are already NFC come back unchanged.
std::string nfc(std::string_view text);
// Canonical equivalence.
bool equal(std::string_view a, std::string_view b);
// Order by the code points of the NFC forms; <0, 0, >0.
int compare(std::string_view a, std::string_view b);
inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }
// Hash consistent with `equal`. Allocates only for a text that is not yet
// composed or not well formed, and can then throw std::bad_alloc.
std::size_t hash(std::string_view text);

// `less`, `hash` and `equal` for containers: canonically equivalent keys
// are one key, and lookups take any string view.
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }
};
struct CanonicalHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return hash(text); }
};
struct CanonicalEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return equal(a, b); }
};

// Full case mappings of the root locale (ß upper-cases to SS).
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);
std::string caseFolded(std::string_view text);
// Case folding plus removal of diacritics, no locale, width kept (É → e).
std::string foldCaseAndDiacritics(std::string_view text);
// Full-width and half-width forms (U+FF00...U+FFEF) and the ideographic
// space (U+3000) as their ordinary-width characters; nothing else changes,
// so an ellipsis "…" stays one character.
std::string foldWidth(std::string_view text);
// Insensitive to width, diacritics and case, no locale: width folded,
// canonically decomposed, non-spacing marks removed, fully case folded
// (ß → ss), recomposed.
std::string foldCaseDiacriticsAndWidth(std::string_view text);
// Full-text comparison ignoring case (by case folding).
bool equalIgnoringCase(std::string_view a, std::string_view b);

bool isAlphabetic(char32_t scalar);
// Any numeric type: decimal digit, digit or numeric.
bool isNumeric(char32_t scalar);
bool isUppercase(char32_t scalar);
bool isLowercase(char32_t scalar);
// Case of one character (extended grapheme cluster): a single scalar with
// the Uppercase (Lowercase) property, or else a character that upper-casing
// (lower-casing) leaves unchanged while the other mapping changes it, so a
// decomposed "E" + U+0301 is upper case. Full mappings, no locale.
bool isUppercaseCharacter(std::string_view character);
bool isLowercaseCharacter(std::string_view character);
// White space and line breaks (general categories Zs, Zl, Zp and the
// control characters U+0009...U+000D, U+0085).
bool isWhitespaceOrNewline(char32_t scalar);
// The White_Space property: the line breaks, U+0085, U+00A0 and the other
// space separators.
bool isWhiteSpace(char32_t scalar);
// Separators, control and format characters (general categories Zs, Zl,
// Zp, Cc and Cf): what surrounds a value in a hand-edited one-line file.
bool isSeparatorControlOrFormat(char32_t scalar);

// The text without the scalars at either end for which `isTrimmed` holds.
std::string_view trimmed(std::string_view text, bool (*isTrimmed)(char32_t));
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

// Tab and the space separators (general category Zs); no line breaks.
bool isHorizontalWhitespace(char32_t scalar);
std::string_view trimmedHorizontalWhitespace(std::string_view text);

// General category C: control, format, surrogate, private use, unassigned.
bool hasOtherGeneralCategory(char32_t scalar);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string validUTF8(std::string_view text);

// One user-perceived character (extended grapheme cluster).
struct Grapheme {
    std::string_view text;
    std::size_t byteOffset = 0;
    std::size_t utf16Offset = 0;
    std::size_t utf16Width = 0;
};

// Walks the grapheme clusters of a text in order. Making one costs nothing
// whatever the text's length: runs of ASCII never reach ICU, and its break
// iterator is set up at the first other character.
class GraphemeCursor {
public:
    explicit GraphemeCursor(std::string_view text);
    ~GraphemeCursor();
    GraphemeCursor(const GraphemeCursor&) = delete;
    GraphemeCursor& operator=(const GraphemeCursor&) = delete;

    // The next cluster, or false at the end.
    bool next(Grapheme& out);

private:
    void startBreaking();

    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t utf16_ = 0;
    void* breaker_ = nullptr;
    void* utext_ = nullptr;
};

// Number of grapheme clusters.
std::size_t characterCount(std::string_view text);

// The first grapheme cluster; empty for the empty text.
std::string_view firstCharacter(std::string_view text);
// Exactly one grapheme cluster.
bool isSingleCharacter(std::string_view text);
// `text` begins with the characters of `prefix`: the bytes match and the
// prefix ends on a character boundary ("e" is no prefix of "e\u0301").
bool hasCharacterPrefix(std::string_view text, std::string_view prefix);

}  // namespace vexmoor::unicode
