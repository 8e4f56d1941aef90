/*
 * Reads and writes three preferences in an AppDefaults store: the interface language, whether the
 * menu-bar icon is visible, and the folder the profile choosers open in. Each preference is a
 * small struct holding a non-owning store pointer, which must be set before any method is called.
 * The stored language is resolved for display by effectiveLanguage, which falls back through the
 * LANGUAGE and LANG environment variables to English. Stored values of the wrong JSON type are
 * treated as absent rather than as errors.
 */
#include "Vexmoor/Settings/UserPreferences.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Persistence/AppDefaults.hpp"
#include "PaletteServices/System/Log.hpp"

#include <cstdlib>
#include <exception>
#include <system_error>

namespace vexmoor {
namespace {

constexpr std::string_view menuBarIconKey = "showMenuBarIcon";
constexpr std::string_view profileFolderKey = "profileFolder";

// English or Spanish for a locale name such as "es_ES.UTF-8" or "en".
std::optional<AppLanguage> supportedLanguage(std::string_view locale) {
    // Prefix match only: "es_ES.UTF-8" gives Spanish, "en_GB" gives English, and "de_DE" or "C"
    // give none.
    if (locale.starts_with("es")) return AppLanguage::spanish;
    if (locale.starts_with("en")) return AppLanguage::english;
    return std::nullopt;
}

std::optional<std::string_view> environment(const char* name) {
    if (const char* value = std::getenv(name)) return std::string_view(value);
    return std::nullopt;
}

}  // namespace

std::optional<AppLanguage> appLanguage(std::string_view raw) { return fromString<AppLanguage>(raw); }

AppLanguage LanguagePreference::read() const {
    // storedInterfaceLanguage yields the first stored text, if there is one. The same prefix rules
    // as supportedLanguage then apply, and unrecognised text falls back to system.
    const std::optional<std::string> first = storedInterfaceLanguage(*defaults);
    if (!first) return AppLanguage::system;
    if (first->starts_with("es")) return AppLanguage::spanish;
    if (first->starts_with("en")) return AppLanguage::english;
    return AppLanguage::system;
}

void LanguagePreference::write(AppLanguage language) const {
    switch (language) {
        // system stores a JSON null rather than a one-element list.
        case AppLanguage::system: defaults->set(interfaceLanguagesKey, Json()); return;
        case AppLanguage::english: defaults->set(interfaceLanguagesKey, Json::array({"en"})); return;
        case AppLanguage::spanish: defaults->set(interfaceLanguagesKey, Json::array({"es"})); return;
    }
}

AppLanguage LanguagePreference::atLaunch() {
    // The function-local static is initialized once, on the first call. Later calls to write do
    // not change what this returns for the rest of the process.
    static const AppLanguage language = LanguagePreference{&JSONFileDefaults::shared()}.read();
    return language;
}

AppLanguage effectiveLanguage(AppLanguage choice, std::optional<std::string_view> languageVariable,
                              std::optional<std::string_view> langVariable) {
    if (choice != AppLanguage::system) return choice;
    // LANGUAGE lists fallbacks in order; the first one we have wins.
    if (languageVariable) {
        // Walks the list one entry at a time. For "de:es:en", de matches nothing and es returns
        // Spanish. An empty entry between two colons matches nothing and is skipped.
        std::string_view rest = *languageVariable;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (const auto language = supportedLanguage(entry)) return *language;
            // With no colon left, the remaining text was the last entry, so rest is emptied to end
            // the loop.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (langVariable) {
        if (const auto language = supportedLanguage(*langVariable)) return *language;
    }
    return AppLanguage::english;
}

AppLanguage effectiveLanguage(AppLanguage choice) {
    return effectiveLanguage(choice, environment("LANGUAGE"), environment("LANG"));
}

bool MenuBarIconPreference::isVisible() const {
    const Json value = defaults->value(menuBarIconKey);
    return value.is_boolean() ? value.get<bool>() : true;
}

void MenuBarIconPreference::setVisible(bool visible) const {
    defaults->set(menuBarIconKey, Json(visible));
    // The callback runs only after set returns; if the store throws, no notification is sent.
    if (didChange) didChange();
}

std::filesystem::path ProfileFolderPreference::startFolder(const std::filesystem::path& home) const {
    const Json stored = defaults->value(profileFolderKey);
    // A missing or non-text value falls back to home.
    if (!stored.is_string()) return home;
    const std::filesystem::path folder = stored.get<std::string>();
    std::error_code error;
    // A folder removed or renamed since, or a relative path no chooser
    // could start from.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, error)) return home;
    return folder;
}

void ProfileFolderPreference::remember(const std::filesystem::path& chosenFile) const {
    // The parent of "/home/u/a.json" is "/home/u". A relative chosen path is ignored, since
    // startFolder would reject such a folder anyway.
    const std::filesystem::path folder = chosenFile.parent_path();
    if (!folder.is_absolute()) return;
    try {
        defaults->set(profileFolderKey, Json(folder.string()));
    } catch (const std::exception& error) {
        // A folder name that is no UTF-8 cannot be a JSON text either.
        Log("settings").error(std::string("profile folder not remembered: ") + error.what());
    }
}

}  // namespace vexmoor
