#pragma once

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vexmoor {

// A login item that cannot be written: the executable's path holds a
// control character, which an autostart entry cannot carry. Its textual
// form is unsafePath("...").
class LoginItemError : public std::runtime_error, public Transferable<LoginItemError> {
public:
    static LoginItemError unsafePath(const std::string& path);
    const std::string& path() const { return path_; }

private:
    LoginItemError(const std::string& description, std::string path)
        : std::runtime_error(description), path_(std::move(path)) {}
    std::string path_;
};

// The app as a login item of the desktop session: an XDG autostart entry.
// It is only offered when the app runs from an install tree (InstallTree);
// a copy run from the build tree is never registered. Main thread.
namespace LoginItem {

// What the login item depends on, every part passed in so tests can use a
// temporary home.
struct Environment {
    std::filesystem::path executable;  // the program the session starts
    AppVariant variant = AppVariant::release;
    std::filesystem::path home;
    std::filesystem::path configHome;  // the autostart folder lies in it

    // This process: its executable from /proc, $HOME and $XDG_CONFIG_HOME
    // (default ~/.config; a relative value is ignored).
    static Environment current();
};

// "<bundle identifier>.desktop" in the autostart folder.
std::filesystem::path autostartFile(const Environment& environment);

// notInstalled outside an install tree; otherwise enabled while the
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
