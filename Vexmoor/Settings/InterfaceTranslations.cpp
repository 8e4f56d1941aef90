#include "Vexmoor/Settings/InterfaceTranslations.hpp"

#include "PaletteCore/Persistence/TranslationFile.hpp"
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"
#include "PaletteServices/System/Log.hpp"

namespace vexmoor::InterfaceTranslations {
namespace {

Localization::Bundle english() {
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->localizations = {"en"};
    return bundle;
}

}  // namespace

Localization::Bundle load(AppLanguage language, const std::filesystem::path& folder) {
    const AppLanguage shown = effectiveLanguage(language);
    if (shown != AppLanguage::spanish) return english();
    TranslationFile::Reading reading = TranslationFile::read(folder, "es");
    if (!reading.bundle) {
        Log("settings").error(reading.error);
        return english();
    }
    return std::move(reading.bundle);
}

void installAtLaunch() {
    const auto resources = BundledScriptTemplate::resourceDirectory();
    Localization::setBundle(
        load(LanguagePreference::atLaunch(), resources ? *resources / "translations" : std::filesystem::path()));
}

}  // namespace vexmoor::InterfaceTranslations
