#include "PaletteCore/Support/Localization.hpp"

#include "PaletteCore/Support/PlatformTexts.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <unicode/unum.h>

#include <algorithm>
#include <charconv>
#include <locale>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace vexmoor {
namespace {

struct BundleSlot {
    std::mutex lock;
    std::optional<Localization::Bundle> bundle;  // unset until first needed
    std::optional<std::string> numberLocale;
    std::optional<std::string> separator;  // of numberLocale, once looked up
};

BundleSlot& slot() {
    static BundleSlot instance;
    return instance;
}

// The programs install their translations at start-up; until then every
// text shows in English.
Localization::Bundle mainBundle() { return std::make_shared<const TranslationBundle>(); }

enum class Conversion { text, integer, real };

struct Placeholder {
    Conversion conversion = Conversion::text;
    int precision = 6;       // digits after the point, for `real`
    std::size_t length = 0;  // characters of the placeholder, "%" included
};

// The placeholder starting at `format[pos]` (a "%"), or none when the
// characters there are not one we substitute.
std::optional<Placeholder> placeholderAt(std::string_view format, std::size_t pos) {
    const std::string_view rest = format.substr(pos + 1);
    if (rest.starts_with("@")) return Placeholder{.conversion = Conversion::text, .length = 2};
    if (rest.starts_with("d")) return Placeholder{.conversion = Conversion::integer, .length = 2};
    if (rest.starts_with("ld")) return Placeholder{.conversion = Conversion::integer, .length = 3};
    if (rest.starts_with("f")) return Placeholder{.conversion = Conversion::real, .length = 2};
    if (rest.starts_with(".")) {
        std::size_t digits = 1;
        while (digits < rest.size() && digits <= 2 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits > 1 && digits < rest.size() && rest[digits] == 'f') {
            int precision = 0;
            for (std::size_t i = 1; i < digits; ++i) precision = precision * 10 + (rest[i] - '0');
            return Placeholder{.conversion = Conversion::real, .precision = precision, .length = digits + 2};
        }
    }
    return std::nullopt;
}

void appendInteger(std::string& out, auto value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendReal(std::string& out, double value, int precision, std::string_view decimalSeparator) {
    // 309 integer digits of the largest double, a sign, a point and at most
    // 99 decimals.
    char buffer[420];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    for (const char* p = buffer; p != result.ptr; ++p) {
        if (*p == '.')
            out.append(decimalSeparator);
        else
            out.push_back(*p);
    }
}

// Appends the argument when it suits the placeholder; false otherwise.
bool substitute(std::string& out, const Placeholder& placeholder, const FormatArgument& argument,
                std::string_view decimalSeparator) {
    const auto& value = argument.value();
    switch (placeholder.conversion) {
        case Conversion::text:
            if (const auto* text = std::get_if<std::string_view>(&value)) {
                out.append(*text);
                return true;
            }
            return false;
        case Conversion::integer:
            if (const auto* i = std::get_if<std::int64_t>(&value)) {
                appendInteger(out, *i);
                return true;
            }
            if (const auto* u = std::get_if<std::uint64_t>(&value)) {
                appendInteger(out, *u);
                return true;
            }
            return false;
        case Conversion::real:
            if (const auto* d = std::get_if<double>(&value)) {
                appendReal(out, *d, placeholder.precision, decimalSeparator);
            } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
                appendReal(out, static_cast<double>(*i), placeholder.precision, decimalSeparator);
            } else if (const auto* u = std::get_if<std::uint64_t>(&value)) {
                appendReal(out, static_cast<double>(*u), placeholder.precision, decimalSeparator);
            } else {
                return false;
            }
            return true;
    }
    return false;
}

// The C library's, for a process that chose no locale: it names the
// locale of its environment, taken once.
std::string environmentSeparator() {
    static const std::string separator = [] {
        try {
            return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
        } catch (const std::runtime_error&) {
            return std::string(".");  // the environment names a locale that is not installed
        }
    }();
    return separator;
}

// ICU's (the CLDR's) decimal separator of `locale`; a locale ICU does not
// know gets the root locale's ".".
std::string separatorOf(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status);
    if (U_FAILURE(status)) return ".";
    UChar symbol[8];
    const int32_t length = unum_getSymbol(format, UNUM_DECIMAL_SEPARATOR_SYMBOL, symbol, 8, &status);
    unum_close(format);
    if (U_FAILURE(status) || length <= 0 || length > 8) return ".";
    return unicode::fromUTF16(std::u16string_view(symbol, static_cast<std::size_t>(length)));
}

// Whether a number with a fraction is substituted anywhere in `format`.
bool takesReal(std::string_view format) {
    for (std::size_t pos = format.find('%'); pos != std::string_view::npos; pos = format.find('%', pos + 1)) {
        if (format.substr(pos).starts_with("%%")) {
            ++pos;
            continue;
        }
        if (const auto placeholder = placeholderAt(format, pos); placeholder && placeholder->conversion == Conversion::real)
            return true;
    }
    return false;
}

}  // namespace

Localization::Bundle Localization::bundle() {
    BundleSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (!s.bundle) s.bundle = mainBundle();
    return *s.bundle;
}

void Localization::setBundle(Bundle bundle) {
    BundleSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.bundle = std::move(bundle);
}

std::optional<std::string> Localization::numberLocale() {
    BundleSlot& s = slot();
    std::lock_guard guard(s.lock);
    return s.numberLocale;
}

void Localization::setNumberLocale(std::optional<std::string> locale) {
    BundleSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.numberLocale = std::move(locale);
    s.separator.reset();
}

std::string Localization::decimalSeparator() {
    BundleSlot& s = slot();
    std::optional<std::string> locale;
    {
        std::lock_guard guard(s.lock);
        if (s.separator) return *s.separator;
        locale = s.numberLocale;
    }
    if (!locale) return environmentSeparator();
    // Looked up outside the lock, on first use only: the tool loads ICU
    // when it first writes such a number.
    std::string separator = separatorOf(*locale);
    std::lock_guard guard(s.lock);
    if (s.numberLocale == locale) s.separator = separator;
    return separator;
}

std::string formattingLocale(std::string_view language, std::optional<std::string_view> environment) {
    if (environment) {
        const std::string_view name = environment->substr(0, environment->find_first_of(".@"));
        const std::string_view named = name.substr(0, name.find_first_of("_-"));
        if (!named.empty() && named == language.substr(0, language.find_first_of("_-"))) {
            std::string locale(name);
            std::replace(locale.begin(), locale.end(), '-', '_');
            return locale;
        }
    }
    return std::string(language);
}

FormattedText formatText(std::string_view format, std::span<const FormatArgument> arguments,
                         std::string_view decimalSeparator) {
    FormattedText result;
    result.text.reserve(format.size() + 16 * arguments.size());
    std::size_t next = 0;
    std::size_t pos = 0;
    while (pos < format.size()) {
        const std::size_t percent = format.find('%', pos);
        if (percent == std::string_view::npos) {
            result.text.append(format.substr(pos));
            break;
        }
        result.text.append(format.substr(pos, percent - pos));
        if (format.substr(percent).starts_with("%%")) {
            result.text.push_back('%');
            pos = percent + 2;
            continue;
        }
        const std::optional<Placeholder> placeholder = placeholderAt(format, percent);
        if (!placeholder) {
            result.text.push_back('%');
            pos = percent + 1;
            continue;
        }
        const std::string_view written = format.substr(percent, placeholder->length);
        if (next < arguments.size() && substitute(result.text, *placeholder, arguments[next], decimalSeparator)) {
            ++next;
        } else {
            // Keep the placeholder visible rather than show a wrong value.
            result.text.append(written);
            result.matched = false;
            if (next < arguments.size()) ++next;
        }
        pos = percent + placeholder->length;
    }
    if (next < arguments.size()) result.matched = false;
    return result;
}

std::string localize(std::string_view key, std::span<const FormatArgument> arguments) {
    // This desktop's own words come first; they are what gets translated.
    if (const auto own = PlatformTexts::replacement(key)) key = *own;
    const Localization::Bundle bundle = Localization::bundle();
    std::optional<std::string_view> translation;
    if (bundle) {
        const auto found = bundle->texts.find(key);
        if (found != bundle->texts.end()) translation = found->second;
    }
    if (arguments.empty()) return std::string(translation.value_or(key));
    // The locale's separator is looked up only for a text that shows one.
    const std::string separator =
        takesReal(key) || (translation && takesReal(*translation)) ? Localization::decimalSeparator() : ".";
    if (translation) {
        FormattedText translated = formatText(*translation, arguments, separator);
        if (translated.matched) return std::move(translated.text);
    }
    return formatText(key, arguments, separator).text;
}

}  // namespace vexmoor
