#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vexmoor {

// A login item that cannot be written: the executable's path holds a
// control character, which an autostart entry cannot carry. Its textual
// form is unsafePath("...").
class LoginItemError : public std::runtime_error {
public:
    static LoginItemError unsafePath(const std::string& path);
    const std::string& path() const { return path_; }

private:
    LoginItemError(const std::string& description, std::string path)
        : std::runtime_error(description), path_(std::move(path)) {}
    std::string path_;
};

// The app as a login item of the desktop session: an XDG autostart entry.
// It is only offered when the app is installed in one of the two
// application folders; a copy run from anywhere else is never registered.
// Main thread.
namespace LoginItem {

// What the login item depends on, every part passed in so tests can use a
// temporary home.
struct Environment {
    std::filesystem::path bundle;      // the folder the app is installed as
    std::filesystem::path executable;  // the program the session starts
    AppVariant variant = AppVariant::release;
    std::filesystem::path home;
    std::filesystem::path systemApplications = "/opt";
    std::filesystem::path configHome;  // the autostart folder lies in it

    // This process: its executable from /proc, the bundle two folders above
    // it (beside bin/ lies share/), $HOME and $XDG_CONFIG_HOME (default
    // ~/.config; a relative value is ignored).
    static Environment current();
};

// The system applications folder + the variant's bundle name, then the
// user's home + "Applications" + the bundle name.
std::array<std::filesystem::path, 2> installLocations(AppVariant variant, const std::filesystem::path& home,
                                                      const std::filesystem::path& systemApplications);

// True when the bundle, with its symbolic links resolved, is exactly one of
// the install locations built from the resolved home and system folders.
bool isInstalled(const std::filesystem::path& bundle, AppVariant variant, const std::filesystem::path& home,
                 const std::filesystem::path& systemApplications);

// "<bundle identifier>.desktop" in the autostart folder.
std::filesystem::path autostartFile(const Environment& environment);

// notInstalled outside the install locations; otherwise enabled while the
// autostart entry starts this executable and is not switched off, disabled
// in every other case. Never requiresApproval: the session asks nobody.
LaunchAtLoginStatus status(const Environment& environment);

// Writes (atomically) or removes the autostart entry and gives the status
// after it. Not installed: notInstalled, nothing touched. An entry already
// enabled is not written again; one that is not ours to remove (switched
// off, another program) is left alone. Throws LoginItemError for an
// executable path with a control character, and the storage layer's errors
// (PersistenceError, or the platform's file error for the folder) when the
// entry cannot be written or removed.
LaunchAtLoginStatus setEnabled(bool enabled, const Environment& environment);

// The desktop has no common settings pane for login items: logs that and
// does nothing.
void openSystemSettings();

}  // namespace LoginItem

}  // namespace vexmoor
