#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteCore/Support/UnicodeCategories.hpp"

#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vexmoor::unicode {
namespace {

std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = decodeScalar(text, pos);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

const UNormalizer2* normalizer(bool compose) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* n = compose ? unorm2_getNFCInstance(&err) : unorm2_getNFDInstance(&err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU normalizer unavailable");
    return n;
}

// Well-formed UTF-8 that canonical composition leaves as it is: the text
// is its own NFC form. Finding that out allocates nothing and never throws,
// which keeps hashing and comparing keys cheap and safe.
bool isWellFormedNFC(std::string_view text) noexcept {
    if (isASCII(text)) return true;
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t at = pos;
        // U+FFFD read from one byte stands for an ill-formed sequence.
        if (decodeScalar(text, pos) == 0xFFFD && pos - at != 3) return false;
    }
    UErrorCode err = U_ZERO_ERROR;
    // ICU's C handle is its C++ normalizer under another type, as ICU itself
    // casts it; taken through the C call, every ICU entry point is a plain C
    // function, which the tool can look up when text first needs one.
    const auto* nfcNormalizer = reinterpret_cast<const icu::Normalizer2*>(unorm2_getNFCInstance(&err));
    if (U_FAILURE(err)) return false;
    const bool composed =
        nfcNormalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), err);
    return U_SUCCESS(err) && composed;
}

std::u16string normalized(const std::u16string& in, bool compose) {
    const UNormalizer2* n = normalizer(compose);
    UErrorCode err = U_ZERO_ERROR;
    if (unorm2_isNormalized(n, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()), &err) &&
        U_SUCCESS(err))
        return in;
    std::u16string out(in.size() * 3 + 16, u'\0');
    err = U_ZERO_ERROR;
    int32_t length = unorm2_normalize(n, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                      reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), u'\0');
        err = U_ZERO_ERROR;
        length = unorm2_normalize(n, reinterpret_cast<const UChar*>(in.data()), static_cast<int32_t>(in.size()),
                                  reinterpret_cast<UChar*>(out.data()), length, &err);
    }
    if (U_FAILURE(err)) throw std::runtime_error("ICU normalization failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

UCaseMap* rootCaseMap() {
    thread_local struct Holder {
        UCaseMap* map = nullptr;
        Holder() {
            UErrorCode err = U_ZERO_ERROR;
            map = ucasemap_open("", 0, &err);
            if (U_FAILURE(err)) map = nullptr;
        }
        ~Holder() { ucasemap_close(map); }
    } holder;
    if (!holder.map) throw std::runtime_error("ICU case map unavailable");
    return holder.map;
}

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string mapCase(std::string_view text, CaseFunction fn) {
    std::string out(text.size() + text.size() / 2 + 8, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = fn(rootCaseMap(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                        static_cast<int32_t>(text.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), '\0');
        err = U_ZERO_ERROR;
        length = fn(rootCaseMap(), out.data(), length, text.data(), static_cast<int32_t>(text.size()), &err);
    }
    if (U_FAILURE(err)) throw std::runtime_error("ICU case mapping failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// ucasemap_utf8FoldCase has a different signature from the other two.
int32_t foldCase(const UCaseMap* map, char* dest, int32_t cap, const char* src, int32_t length, UErrorCode* err) {
    return ucasemap_utf8FoldCase(map, dest, cap, src, length, err);
}

std::u16string withoutNonSpacingMarks(const std::u16string& text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size();
        if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) {
            kept.push_back(text[i]);
            if (pair) kept.push_back(text[i + 1]);
        }
        if (pair) ++i;
    }
    return kept;
}

UBreakIterator* characterBreaker() {
    thread_local struct Holder {
        UBreakIterator* prototype = nullptr;
        Holder() {
            UErrorCode err = U_ZERO_ERROR;
            prototype = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
            if (U_FAILURE(err)) prototype = nullptr;
        }
        ~Holder() { ubrk_close(prototype); }
    } holder;
    if (!holder.prototype) throw std::runtime_error("ICU break iterator unavailable");
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* copy = ubrk_clone(holder.prototype, &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU break iterator unavailable");
    return copy;
}

// Whether the full upper- (or lower-) case mapping of a character differs
// from it. Stack buffers cover every ordinary cluster without allocating.
bool caseMappingChanges(std::string_view character, bool toUpper) {
    constexpr int32_t capacity = 32;
    if (character.size() > static_cast<std::size_t>(capacity)) {
        std::string mapped = mapCase(character, toUpper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower);
        return mapped != character;
    }
    UChar in[capacity];
    int32_t inLength = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(in, capacity, &inLength, character.data(), static_cast<int32_t>(character.size()), 0xFFFD,
                         nullptr, &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU conversion failed");
    UChar out[capacity * 3];
    const int32_t outLength = toUpper ? u_strToUpper(out, capacity * 3, in, inLength, "", &err)
                                      : u_strToLower(out, capacity * 3, in, inLength, "", &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) return true;  // longer than the input, so changed
    if (U_FAILURE(err)) throw std::runtime_error("ICU case mapping failed");
    return outLength != inLength || !std::equal(out, out + outLength, in);
}

// A character of one scalar, or none.
std::optional<char32_t> singleScalar(std::string_view character) {
    if (character.empty()) return std::nullopt;
    std::size_t pos = 0;
    char32_t c = decodeScalar(character, pos);
    if (pos != character.size()) return std::nullopt;
    return c;
}

}  // namespace

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t decodeScalar(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // C0, C1 and F5...FF never start a character.
    int extra = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 && b0 <= 0xEF ? 2 : b0 >= 0xC2 && b0 <= 0xDF ? 1 : -1;
    if (extra < 0 || pos + static_cast<std::size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t c = b0 & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char b = byte(pos + static_cast<std::size_t>(i));
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++pos;
        return 0xFFFD;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string fromUTF16(std::u16string_view units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendScalar(text, 0x10000 + ((unit - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            appendScalar(text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
    }
    return text;
}

std::size_t utf16Width(char32_t scalar) { return scalar >= 0x10000 ? 2 : 1; }

std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0, pos = 0;
    while (pos < text.size()) length += utf16Width(decodeScalar(text, pos));
    return length;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0, pos = 0;
    while (pos < text.size()) {
        decodeScalar(text, pos);
        ++count;
    }
    return count;
}

std::string nfc(std::string_view text) {
    if (isWellFormedNFC(text)) return std::string(text);
    std::u16string composed = normalized(toUTF16(text), true);
    return fromUTF16(composed);
}

namespace {

// Where two texts first differ (the shorter length when one is a prefix of
// the other), eight bytes at a time.
std::size_t mismatch(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t m = 0;
    for (; m + 8 <= common; m += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + m, 8);
        std::memcpy(&y, b.data() + m, 8);
        if (x == y) continue;
        const std::uint64_t diff = x ^ y;
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
        return m + static_cast<std::size_t>(bit / 8);
    }
    while (m < common && a[m] == b[m]) ++m;
    return m;
}

}  // namespace

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isWellFormedNFC(a) && isWellFormedNFC(b)) return false;
    return nfc(a) == nfc(b);
}

int compare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order. Composition cannot reach across
    // an ASCII character, so when the texts differ first at ASCII
    // characters (or the end) that no combining mark follows, the bytes
    // decide as the composed forms would; ordered containers compare keys
    // this way all the time.
    const std::size_t m = mismatch(a, b);
    const std::size_t common = std::min(a.size(), b.size());
    const auto plainAt = [m](std::string_view text) {
        const auto ascii = [&](std::size_t i) {
            return i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80;
        };
        return ascii(m) && ascii(m + 1);
    };
    if (plainAt(a) && plainAt(b)) {
        if (m == common) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
        return static_cast<unsigned char>(a[m]) < static_cast<unsigned char>(b[m]) ? -1 : 1;
    }
    if (isWellFormedNFC(a) && isWellFormedNFC(b)) {
        const int c = a.compare(b);
        return c < 0 ? -1 : c == 0 ? 0 : 1;
    }
    std::string na = nfc(a), nb = nfc(b);
    return na.compare(nb) < 0 ? -1 : na == nb ? 0 : 1;
}

std::size_t hash(std::string_view text) {
    if (isWellFormedNFC(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(nfc(text));
}

std::string uppercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return mapCase(text, ucasemap_utf8ToUpper);
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return mapCase(text, ucasemap_utf8ToLower);
}

std::string caseFolded(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    return mapCase(text, foldCase);
}

std::string foldCaseAndDiacritics(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    std::u16string composed = normalized(withoutNonSpacingMarks(normalized(toUTF16(caseFolded(text)), false)), true);
    return fromUTF16(composed);
}

std::string foldWidth(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* compatibility = unorm2_getNFKDInstance(&err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU normalizer unavailable");
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = decodeScalar(text, pos);
        if ((c >= 0xFF00 && c <= 0xFFEF) || c == 0x3000) {
            const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
            UChar mapping[8];
            err = U_ZERO_ERROR;
            const int32_t length = (type == U_DT_WIDE || type == U_DT_NARROW)
                                       ? unorm2_getDecomposition(compatibility, static_cast<UChar32>(c), mapping,
                                                                 static_cast<int32_t>(std::size(mapping)), &err)
                                       : -1;
            if (length > 0 && U_SUCCESS(err)) {
                out += fromUTF16(
                    std::u16string_view(reinterpret_cast<const char16_t*>(mapping), static_cast<std::size_t>(length)));
                continue;
            }
        }
        appendScalar(out, c);
    }
    return out;
}

std::string foldCaseDiacriticsAndWidth(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    // Widths first, so a half-width voiced sound mark becomes the combining
    // mark it stands for and goes with the other marks.
    const std::u16string bare = withoutNonSpacingMarks(normalized(toUTF16(foldWidth(text)), false));
    return nfc(caseFolded(fromUTF16(bare)));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && isASCII(a) && isASCII(b)) return lowercased(a) == lowercased(b);
    return nfc(caseFolded(a)) == nfc(caseFolded(b));
}

bool isAlphabetic(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercase(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool isLowercase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool isUppercaseCharacter(std::string_view character) {
    if (isASCII(character)) return character.size() == 1 && isUppercase(static_cast<char32_t>(character[0]));
    if (auto c = singleScalar(character); c && isUppercase(*c)) return true;
    return !caseMappingChanges(character, true) && caseMappingChanges(character, false);
}

bool isLowercaseCharacter(std::string_view character) {
    if (isASCII(character)) return character.size() == 1 && isLowercase(static_cast<char32_t>(character[0]));
    if (auto c = singleScalar(character); c && isLowercase(*c)) return true;
    return !caseMappingChanges(character, false) && caseMappingChanges(character, true);
}

bool isWhitespaceOrNewline(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    if (c == 0x85) return true;
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isSeparatorControlOrFormat(char32_t c) {
    if (c < 0x80) return c == ' ' || c < 0x20 || c == 0x7F;
    int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
           type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

std::string_view trimmed(std::string_view text, bool (*isTrimmed)(char32_t)) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isTrimmed(decodeScalar(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t pos = start;
        if (!isTrimmed(decodeScalar(text, pos))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isLetter(char32_t c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t c) {
    if (c < 0x80) return false;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0;
}

bool isHorizontalWhitespace(char32_t c) {
    if (c < 0x80) return c == ' ' || c == '\t';
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string_view trimmedHorizontalWhitespace(std::string_view text) { return trimmed(text, isHorizontalWhitespace); }

bool hasOtherGeneralCategory(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
            return true;
        default:
            return false;
    }
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) { return trimmed(text, isWhitespaceOrNewline); }

std::string validUTF8(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) appendScalar(out, decodeScalar(text, pos));
    return out;
}

GraphemeCursor::GraphemeCursor(std::string_view text) : text_(text) {}

GraphemeCursor::~GraphemeCursor() {
    if (breaker_) ubrk_close(static_cast<UBreakIterator*>(breaker_));
    if (utext_) utext_close(static_cast<UText*>(utext_));
}

void GraphemeCursor::startBreaking() {
    UErrorCode err = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &err);
    if (U_FAILURE(err)) throw std::runtime_error("ICU text unavailable");
    UBreakIterator* breaker = characterBreaker();
    ubrk_setUText(breaker, ut, &err);
    if (U_FAILURE(err)) {
        ubrk_close(breaker);
        utext_close(ut);
        throw std::runtime_error("ICU break iterator failed");
    }
    breaker_ = breaker;
    utext_ = ut;
}

bool GraphemeCursor::next(Grapheme& out) {
    if (byte_ >= text_.size()) return false;
    const auto isASCIIAt = [&](std::size_t i) {
        return i >= text_.size() || static_cast<unsigned char>(text_[i]) < 0x80;
    };
    std::size_t end;
    std::size_t width;
    // An ASCII character followed by another one, or by nothing, is a
    // cluster of its own but for CR LF; only the rest needs the rules.
    if (isASCIIAt(byte_) && isASCIIAt(byte_ + 1)) {
        end = byte_ + 1;
        if (text_[byte_] == '\r' && end < text_.size() && text_[end] == '\n') ++end;
        width = end - byte_;
    } else {
        if (!breaker_) startBreaking();
        int32_t boundary = ubrk_following(static_cast<UBreakIterator*>(breaker_), static_cast<int32_t>(byte_));
        end = boundary == UBRK_DONE ? text_.size() : static_cast<std::size_t>(boundary);
        if (end <= byte_) end = text_.size();
        width = utf16Length(text_.substr(byte_, end - byte_));
    }
    out.text = text_.substr(byte_, end - byte_);
    out.byteOffset = byte_;
    out.utf16Offset = utf16_;
    out.utf16Width = width;
    utf16_ += width;
    byte_ = end;
    return true;
}

std::size_t characterCount(std::string_view text) {
    GraphemeCursor cursor(text);
    Grapheme g;
    std::size_t count = 0;
    while (cursor.next(g)) ++count;
    return count;
}

std::string_view firstCharacter(std::string_view text) {
    if (text.empty()) return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // A lone ASCII character ends where the next byte is ASCII too, unless
    // that byte completes CR LF.
    if (byte(0) < 0x80 && (text.size() == 1 || (byte(1) < 0x80 && !(text[0] == '\r' && text[1] == '\n'))))
        return text.substr(0, 1);
    GraphemeCursor cursor(text);
    Grapheme g;
    cursor.next(g);
    return g.text;
}

bool isSingleCharacter(std::string_view text) { return !text.empty() && firstCharacter(text).size() == text.size(); }

bool hasCharacterPrefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    if (prefix.empty() || prefix.size() == text.size()) return true;
    const unsigned char next = static_cast<unsigned char>(text[prefix.size()]);
    if (next < 0x80 && !(prefix.back() == '\r' && next == '\n')) return true;
    GraphemeCursor cursor(text);
    Grapheme g;
    while (cursor.next(g)) {
        if (g.byteOffset == prefix.size()) return true;
        if (g.byteOffset > prefix.size()) return false;
    }
    return false;
}

}  // namespace vexmoor::unicode
