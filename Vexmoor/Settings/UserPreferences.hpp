#pragma once

#include "PaletteCore/Support/EnumNames.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vexmoor {

class AppDefaults;

// The interface languages the user can choose, in the order offered.
enum class AppLanguage { system, english, spanish };

template <>
struct EnumTraits<AppLanguage> {
    static constexpr std::string_view typeName = "AppLanguage";
    static constexpr EnumCase<AppLanguage> cases[] = {
        {AppLanguage::system, "system"},
        {AppLanguage::english, "en"},
        {AppLanguage::spanish, "es"},
    };
};

// The language of a raw value ("system", "en", "es"); none for any other.
std::optional<AppLanguage> appLanguage(std::string_view raw);

// The interface language stored as "AppleLanguages": a one-element list,
// or absent for the system's language.
struct LanguagePreference {
    AppDefaults* defaults = nullptr;

    // Only the first text of the list counts: "es…" is Spanish, "en…"
    // English (case-sensitive, "es" first); anything else, an empty list or
    // a value that is not a list of texts is the system's language.
    AppLanguage read() const;
    void write(AppLanguage language) const;

    // `read()` over the shared store, taken on first use and kept: the
    // language this process started with.
    static AppLanguage atLaunch();
};

// The language the interface shows for a choice: English or Spanish, never
// `system`. For `system` the first entry of LANGUAGE (a colon-separated
// list) or else LANG that names one of the two decides; "C", "POSIX" and
// unset variables do not count, and nothing that decides means English.
AppLanguage effectiveLanguage(AppLanguage choice, std::optional<std::string_view> languageVariable,
                              std::optional<std::string_view> langVariable);
// The same over this process's environment.
AppLanguage effectiveLanguage(AppLanguage choice);

// Whether the menu-bar icon is shown, stored as the Boolean
// "showMenuBarIcon"; absent or not a Boolean means shown.
struct MenuBarIconPreference {
    AppDefaults* defaults = nullptr;
    // Called after every write; the app shell shows or hides its icon.
    std::function<void()> didChange;

    bool isVisible() const;
    void setVisible(bool visible) const;
};

// The folder the profile choosers open in, stored as the text
// "profileFolder": the folder of the last profile exported or imported, so
// that it lasts across launches.
struct ProfileFolderPreference {
    AppDefaults* defaults = nullptr;

    // The stored folder while it still is one, else `home`.
    std::filesystem::path startFolder(const std::filesystem::path& home) const;
    // Stores the folder that holds `chosenFile`. A store that refuses the
    // write is logged, not reported: the export or import itself goes on.
    void remember(const std::filesystem::path& chosenFile) const;
};

}  // namespace vexmoor
