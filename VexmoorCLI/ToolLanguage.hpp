#pragma once

#include "PaletteCore/Model/AppVariant.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexmoor {

// Where the tool learns the language to speak, best first.
struct LanguageSources {
    // The first code of the language the user chose in the app.
    std::optional<std::string_view> stored;
    // LANGUAGE: a colon-separated list of fallbacks.
    std::optional<std::string_view> language;
    std::optional<std::string_view> lcAll;
    std::optional<std::string_view> lcMessages;
    std::optional<std::string_view> lcNumeric;
    std::optional<std::string_view> lang;

    // The locale variables of this process, with `stored` as given.
    static LanguageSources environment(std::optional<std::string_view> stored);
    // The locale the environment names for numbers: LC_ALL, else
    // LC_NUMERIC, else LANG; none when all three are unset or empty.
    std::optional<std::string_view> numberLocale() const;
};

// The code of the language the tool speaks: "en", or one of `translations`
// (the codes that have a translation file). Sources are tried in order; a
// locale name counts by its language, with or without its region
// ("es_ES.UTF-8" is "es_ES", else "es"); "C" and "POSIX" mean English; an
// empty source, or a language without a translation, passes to the next.
std::string toolLanguage(const LanguageSources& sources, std::span<const std::string> translations);

// Decides the language from the stored choice of `variant` and this
// process's environment, and installs its translations from `resources`
// for every later `L`, with numbers written as in that language. Without
// resources, or when the translation cannot be read, the tool speaks
// English.
void installToolLanguage(AppVariant variant, const std::optional<std::filesystem::path>& resources);

}  // namespace vexmoor
