#include "Vexmoor/Settings/InterfaceTranslations.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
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
    const auto file = folder / "es.json";
    const auto contents = fileio::readWholeFile(file);
    if (contents.errorNumber != 0) {
        Log("settings").error("translations not read: " + file.string());
        return english();
    }
    Json object;
    try {
        object = parseJSONText(contents.data);
    } catch (const std::exception& error) {
        Log("settings").error(std::string("translations damaged: ") + error.what());
        return english();
    }
    if (!object.is_object()) return english();
    auto bundle = std::make_shared<TranslationBundle>();
    for (const auto& [key, value] : object.items())
        if (value.is_string()) bundle->texts.emplace(key, value.get<std::string>());
    bundle->localizations = {"es", "en"};
    return bundle;
}

void installAtLaunch() {
    const auto resources = BundledScriptTemplate::resourceDirectory();
    Localization::setBundle(
        load(LanguagePreference::atLaunch(), resources ? *resources / "translations" : std::filesystem::path()));
}

}  // namespace vexmoor::InterfaceTranslations
