#pragma once

#include "PaletteCore/Support/Hashing.hpp"

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vexmoor {

// The translations of one language: English text → translated text. The
// English texts are the keys and the fallbacks, so an empty bundle shows
// English.
struct TranslationBundle {
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> texts;
    // The languages the interface is shown in with this bundle, best first
    // ("es", "en"); empty when nobody said.
    std::vector<std::string> localizations;
};

// The one source of translations of the process. Every read and write is
// guarded by one lock; `L` looks up on the bundle it read, outside the lock,
// so a concurrent switch gives a text of either bundle, never a mix.
class Localization {
public:
    Localization() = delete;

    using Bundle = std::shared_ptr<const TranslationBundle>;

    // The program's own translations until set otherwise.
    static Bundle bundle();
    // Later calls of `L` on any thread use the new bundle; a null bundle
    // means no translations.
    static void setBundle(Bundle bundle);

    // The locale whose conventions the numbers in `L`'s texts follow
    // ("es", "es_MX"); none, until a program sets one, for the environment's.
    static std::optional<std::string> numberLocale();
    static void setNumberLocale(std::optional<std::string> locale);
    // The decimal separator of the number locale.
    static std::string decimalSeparator();
};

// The locale of the numbers and dates shown among texts in `language`
// ("en", "es"): the environment's (a POSIX locale name such as
// "es_MX.UTF-8") when it is one of that language, so that its region's
// conventions stay, else the language's own. "es_MX", "es".
std::string formattingLocale(std::string_view language, std::optional<std::string_view> environment);

// One value for a placeholder: "%@" takes a text; "%d" and "%ld" an
// integer; "%f" and "%.Nf" a floating-point number (an integer is widened).
class FormatArgument {
public:
    FormatArgument(std::string_view text) : value_(text) {}
    FormatArgument(const std::string& text) : value_(std::string_view(text)) {}
    FormatArgument(const char* text) : value_(std::string_view(text)) {}
    template <std::signed_integral T>
    FormatArgument(T value) : value_(static_cast<std::int64_t>(value)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>) FormatArgument(T value) : value_(static_cast<std::uint64_t>(value)) {}
    template <std::floating_point T>
    FormatArgument(T value) : value_(static_cast<double>(value)) {}
    FormatArgument(bool) = delete;

    const std::variant<std::string_view, std::int64_t, std::uint64_t, double>& value() const { return value_; }

private:
    std::variant<std::string_view, std::int64_t, std::uint64_t, double> value_;
};

struct FormattedText {
    std::string text;
    // Every placeholder took an argument of its kind and every argument was
    // taken.
    bool matched = true;
};

// Substitutes the arguments into `format` in one left-to-right pass: a
// substituted value is never read again, and no text reaches printf.
// Placeholders are "%@", "%d", "%ld", "%f", "%.Nf" and "%%"; any other "%"
// stays as written, and so does a placeholder left without an argument of
// its kind.
FormattedText formatText(std::string_view format, std::span<const FormatArgument> arguments,
                         std::string_view decimalSeparator);

// `L` with its arguments gathered.
std::string localize(std::string_view key, std::span<const FormatArgument> arguments);

// The text to show for an English text: this desktop's own words for it
// when it has them (PlatformTexts), then their translation in the current
// bundle, else the English text itself. Without arguments the text comes
// back as it is ("%" included); with arguments it is formatted, and a
// translation whose placeholders do not fit the arguments gives way to the
// English text.
template <class... Args>
std::string L(std::string_view key, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return localize(key, {});
    } else {
        const FormatArgument arguments[] = {FormatArgument(args)...};
        return localize(key, arguments);
    }
}

// The English text for a count: `one` for a count of exactly 1, `other`
// for every other count, 0 included. Each form is a text of its own with
// its own translation; the languages shipped use their singular for 1
// alone. A counted noun gets its own text, and a sentence with several
// counts takes them as "%@":
//     L(plural(n, "%ld step", "%ld steps"), n)
template <std::integral T>
constexpr std::string_view plural(T count, std::string_view one, std::string_view other) {
    static_assert(!std::same_as<T, bool>, "a count, not a flag");
    return count == 1 ? one : other;
}

}  // namespace vexmoor
