#pragma once

#include "Vexmoor/Settings/UserPreferences.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor {

class AppUpdater;

// The settings window's hooks into the desktop: its two preferences, the
// restart, the login items folder, the file manager, the browser and the
// profile file dialogs. Every field is replaceable, so the model and the
// tabs run against recording stand-ins in tests. Main thread only.
struct SettingsSystem {
    // Hands over the chosen file, or none when the user cancelled. Dialogs
    // are window-modal and answer later, never inside the call.
    using FileChoice = std::function<void(std::optional<std::filesystem::path>)>;

    LanguagePreference language;
    // The interface language this process started with.
    AppLanguage launchLanguage = AppLanguage::system;
    MenuBarIconPreference menuBarIcon;
    // Where the two profile dialogs open.
    ProfileFolderPreference profileFolder;
    // The app runs from its installed bundle and can start itself again.
    bool canRelaunch = false;
    // Starts what reopens the app once this process has ended; throws when
    // it cannot be started.
    std::function<void()> prepareRelaunch;
    std::function<void()> openLoginItemsSettings;
    // Shows a file or folder in the file manager; a missing one opens the
    // folder that held it.
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void(const std::string& url)> openURL;
    std::function<void(FileChoice)> chooseExportDestination;
    std::function<void(FileChoice)> chooseImportSource;
    std::shared_ptr<AppUpdater> updater;

    // The real hooks, made anew on each call. The two file dialogs are left
    // empty: they need the settings window, whose controller sets them.
    static SettingsSystem live();
};

// The app shell's handler for writes of the menu-bar icon preference made
// through `SettingsSystem::live()`; empty by default.
void setMenuBarIconObserver(std::function<void()> observer);

// Reveals `item` through `showItem` when it exists, and otherwise opens the
// folder that held it; `showItem` calls its argument when the file manager
// refused, which opens the item's folder instead.
void revealItem(const std::filesystem::path& item,
                const std::function<void(const std::filesystem::path&, std::function<void()> refused)>& showItem,
                const std::function<void(const std::filesystem::path&)>& openFolder);

}  // namespace vexmoor
