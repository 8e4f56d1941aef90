/*
 * Picks the interface's translation bundle and formatting locale and installs them. load resolves
 * the language and reads the Spanish file, falling back to English when the read fails.
 * formattingLocale chooses the locale for numbers and dates. show installs the bundle for every
 * later L and the locale for Qt. installAtLaunch runs load and then show, taking the folder from
 * the bundled resources.
 */
#include "Vexmoor/Settings/InterfaceTranslations.hpp"

#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "PaletteServices/System/Log.hpp"

#include <cstdlib>

namespace vexmoor::InterfaceTranslations {
namespace {

// A fresh bundle whose only localization is "en", so formattingLocale reads English from it as it
// would from a loaded file.
Localization::Bundle english() {
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->localizations = {"en"};
    return bundle;
}

// Returns the first of these variables that is set and non-empty, checked in this order, so an
// empty LC_ALL falls through to LC_NUMERIC.
std::optional<std::string_view> numbersVariable() {
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return std::nullopt;
}

}  // namespace

Localization::Bundle load(AppLanguage language, const std::filesystem::path& folder) {
    const AppLanguage shown = effectiveLanguage(language);
    // Spanish is the only language read from a file; every other shown language gets the English
    // bundle without touching the folder.
    if (shown != AppLanguage::spanish) return english();
    TranslationFile::Reading reading = TranslationFile::read(folder, "es");
    if (!reading.bundle) {
        Log("settings").error(reading.error);
        return english();
    }
    return std::move(reading.bundle);
}

QLocale formattingLocale(const Localization::Bundle& bundle, std::optional<std::string_view> environment) {
    // A null bundle, or one naming no localization, is formatted as English.
    const std::string language = bundle && !bundle->localizations.empty() ? bundle->localizations.front() : "en";
    return QLocale(QString::fromStdString(vexmoor::formattingLocale(language, environment)));
}

void show(Localization::Bundle bundle) {
    // The locale is set before the bundle, so the texts and their numbers switch together.
    const QLocale locale = formattingLocale(bundle, numbersVariable());
    QLocale::setDefault(locale);
    Localization::setNumberLocale(locale.name().toStdString());
    Localization::setBundle(std::move(bundle));
}

void installAtLaunch() {
    const auto resources = BundledScriptTemplate::resourceDirectory();
    // When no resource directory is found, an empty path is passed as the folder.
    show(load(LanguagePreference::atLaunch(), resources ? *resources / "translations" : std::filesystem::path()));
}

}  // namespace vexmoor::InterfaceTranslations
