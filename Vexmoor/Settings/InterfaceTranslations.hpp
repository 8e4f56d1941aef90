#pragma once

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/UserPreferences.hpp"

#include <filesystem>

// The interface's translations, bundled as one JSON object per language
// (English text → translated text) named after the language's code
// ("es.json"). The language takes effect when the app starts.
namespace vexmoor::InterfaceTranslations {

// The bundle that shows `language` (`system` is resolved from the
// environment first). English needs no file. A missing or damaged file
// shows English, and its bundle says so, so pages that follow the
// interface's language follow what is really shown; entries whose value is
// not a text are skipped.
Localization::Bundle load(AppLanguage language, const std::filesystem::path& folder);

// Called once at start-up, before any text is shown: the language the app
// was started with, from the bundled translations, for every later `L`.
void installAtLaunch();

}  // namespace vexmoor::InterfaceTranslations
