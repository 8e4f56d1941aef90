#pragma once

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/UserPreferences.hpp"

#include <QLocale>

#include <filesystem>
#include <optional>
#include <string_view>

// The interface's translations, bundled as one JSON object per language
// (English text → translated text) named after the language's code
// ("es.json"). The language takes effect when the app starts, and the
// dates and numbers shown with its texts are written as in that language.
namespace vexmoor::InterfaceTranslations {

// The bundle that shows `language` (`system` is resolved from the
// environment first). English needs no file. A missing or damaged file
// shows English, and its bundle says so, so pages that follow the
// interface's language follow what is really shown; entries whose value is
// not a text are skipped.
Localization::Bundle load(AppLanguage language, const std::filesystem::path& folder);

// The locale of the dates and numbers shown with `bundle`'s texts: the
// environment's numbers locale (LC_ALL, LC_NUMERIC, LANG) when it is of the
// bundle's language, else that language's own.
QLocale formattingLocale(const Localization::Bundle& bundle, std::optional<std::string_view> environment);

// Shows `bundle`'s texts from every later `L`, and its language's dates and
// numbers from `L`, from Qt's formatting (QLocale()) and from Qt's own
// windows, such as the file chooser's type names.
void show(Localization::Bundle bundle);

// Called once at start-up, before any text is shown: the language the app
// was started with, from the bundled translations, for every later `L`.
void installAtLaunch();

}  // namespace vexmoor::InterfaceTranslations
