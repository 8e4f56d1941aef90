/*
 * Picks the language the tool speaks and the locale its numbers are written in, then installs the
 * matching translation bundle. installToolLanguage asks installToolTranslations for a code, and
 * that function does three things: it lists the translation files, reads the app's stored choice,
 * and passes both through toolLanguage. toolLanguage tries each source in turn with
 * toolLanguageOfLocale, which reduces a locale name to "en" or to a code that has a file. The
 * number locale is then derived from that code and the environment. The outcome only affects `L`
 * calls made after installToolLanguage returns.
 */
#include "VexmoorCLI/ToolLanguage.hpp"

#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vexmoor {
namespace {

// An unset variable gives nullopt, while a set but empty one gives an empty view.
// toolLanguageOfLocale rejects the empty view, so an empty variable hands over to the next source.
// The view points into the environment and lasts only while the environment is left unchanged.
std::optional<std::string_view> toolLanguageVariable(const char* name) {
    if (const char* value = std::getenv(name)) return std::string_view(value);
    return std::nullopt;
}

// The language one locale name stands for, if the tool can speak it.
// "language[_REGION][.codeset][@modifier]"; the stored choice writes the
// region with a hyphen ("es-ES").
std::optional<std::string> toolLanguageOfLocale(std::string_view locale, std::span<const std::string> translations) {
    // Cutting at the first '.' or '@' drops the codeset and modifier, so "de_AT.UTF-8@euro"
    // becomes "de_AT"; a name starting with '.' becomes empty and is rejected.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty()) return std::nullopt;
    // These mean English even when no translation file exists.
    if (locale == "C" || locale == "POSIX") return "en";
    std::string withRegion(locale);
    // The hyphen is turned into an underscore so the stored "es-ES" and the environment's "es_ES"
    // compare alike; the code returned then has the underscore form.
    std::replace(withRegion.begin(), withRegion.end(), '-', '_');
    const std::string bare = withRegion.substr(0, withRegion.find('_'));
    // English is built in, so "en_GB" gives "en" without any file.
    if (bare == "en") return "en";
    // The regional code comes first: with files {"pt", "pt_BR"}, "pt_BR.UTF-8" gives "pt_BR"; with
    // only {"pt"} it gives "pt". Without a region both entries are the same code.
    for (const std::string& code : {withRegion, bare})
        if (std::find(translations.begin(), translations.end(), code) != translations.end()) return code;
    return std::nullopt;
}

}  // namespace

// Every variable is read afresh on each call; `stored` is passed through unchanged.
LanguageSources LanguageSources::environment(std::optional<std::string_view> stored) {
    return {
        .stored = stored,
        .language = toolLanguageVariable("LANGUAGE"),
        .lcAll = toolLanguageVariable("LC_ALL"),
        .lcMessages = toolLanguageVariable("LC_MESSAGES"),
        .lcNumeric = toolLanguageVariable("LC_NUMERIC"),
        .lang = toolLanguageVariable("LANG"),
    };
}

// Unlike toolLanguage, this skips empty values and never looks at LC_MESSAGES: LC_ALL="" with
// LC_NUMERIC="de_DE" gives "de_DE".
std::optional<std::string_view> LanguageSources::numberLocale() const {
    for (const auto& variable : {lcAll, lcNumeric, lang})
        if (variable && !variable->empty()) return variable;
    return std::nullopt;
}

std::string toolLanguage(const LanguageSources& sources, std::span<const std::string> translations) {
    // The choice made in the app wins over every environment variable, but only when it maps to a
    // speakable language.
    if (sources.stored)
        if (auto code = toolLanguageOfLocale(*sources.stored, translations)) return *code;
    if (sources.language) {
        std::string_view rest = *sources.language;
        // Each colon-separated entry is tried in order: "fr::de" tries "fr", skips the empty
        // entry, then tries "de".
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            if (auto code = toolLanguageOfLocale(rest.substr(0, colon), translations)) return *code;
            // Without a further colon the rest becomes empty and the loop ends; a trailing colon
            // ("fr:") also leaves it empty.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // LC_NUMERIC is left out here: it decides how numbers are written, not the language.
    for (const auto& variable : {sources.lcAll, sources.lcMessages, sources.lang})
        if (variable)
            if (auto code = toolLanguageOfLocale(*variable, translations)) return *code;
    // Reached when no source maps to "en" or to an installed translation.
    return "en";
}

namespace {

// The code of the language whose translations were installed; "en" when
// none was.
std::string installToolTranslations(AppVariant variant, const std::optional<std::filesystem::path>& resources) {
    // Without a resources folder no bundle is installed and nothing else is read.
    if (!resources) return "en";
    const std::filesystem::path folder = *resources / "translations";
    const std::vector<std::string> translations = TranslationFile::languages(folder);
    // Nothing to choose between: the stored choice is not even read.
    if (translations.empty()) return "en";
    // The stored choice is read from the defaults file of this variant of the app.
    const JSONFileDefaults defaults(JSONFileDefaults::standardFile(variant));
    const std::optional<std::string> stored = storedInterfaceLanguage(defaults);
    const std::string code = toolLanguage(LanguageSources::environment(stored), translations);
    // English needs no bundle, so no translation file is opened.
    if (code == "en") return code;
    // A translation that cannot be read leaves the tool in English: a
    // warning would land in output that scripts read.
    TranslationFile::Reading reading = TranslationFile::read(folder, code);
    // When reading fails nothing is installed, and the language later used for the number locale
    // is English as well.
    if (!reading.bundle) return "en";
    // The bundle is handed to Localization, which keeps it from here on.
    Localization::setBundle(std::move(reading.bundle));
    return code;
}

}  // namespace

void installToolLanguage(AppVariant variant, const std::optional<std::filesystem::path>& resources) {
    const std::string code = installToolTranslations(variant, resources);
    // The environment is read again with no stored choice, because only its number locale is used;
    // the language code and that locale together pick the number format.
    Localization::setNumberLocale(formattingLocale(code, LanguageSources::environment(std::nullopt).numberLocale()));
}

}  // namespace vexmoor
