#include "PaletteServices/System/LoginItem.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/System/InstallTree.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/linux/DesktopEntry.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Readable by the session like any other configuration file.
constexpr std::uint16_t entryPermissions = 0644;
// The largest entry read: the one written here is a dozen short lines, and
// one edited by hand stays well below it. Anything larger, or anything but
// a regular file, counts as no entry of ours.
constexpr std::size_t maxEntryBytes = std::size_t{1} << 20;

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::string execLine(const LoginItem::Environment& environment) {
    const auto program = environment.executable.string();
    const auto quoted = DesktopEntry::execArgument(program);
    if (!quoted) throw LoginItemError::unsafePath(program);
    return *quoted;
}

std::string entryText(const LoginItem::Environment& environment) {
    auto name = std::string(bundleName(environment.variant));
    if (name.ends_with(".app")) name.resize(name.size() - 4);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           name +
           "\n"
           "Exec=" +
           execLine(environment) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool isEnabledEntry(const LoginItem::Environment& environment) {
    const auto file = fileio::readBoundedFile(LoginItem::autostartFile(environment), maxEntryBytes);
    if (file.errorNumber != 0) return false;
    const auto keys = DesktopEntry::mainGroup(file.data);
    auto value = [&](std::string_view key) {
        auto found = keys.find(key);
        return found == keys.end() ? std::string_view() : std::string_view(found->second);
    };
    // Session settings switch an entry off with either key.
    if (value("Hidden") == "true" || value("X-GNOME-Autostart-enabled") == "false") return false;
    const auto exec = DesktopEntry::execArgument(environment.executable.string());
    return exec && value("Exec") == *exec;
}

}  // namespace

LoginItem::Environment LoginItem::Environment::current() {
    Environment environment;
    std::error_code error;
    environment.executable = fs::read_symlink("/proc/self/exe", error);
    environment.variant = currentAppVariant();
    environment.home = homeFolder();
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory
    // rules say.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    environment.configHome = xdg && *xdg == '/' ? fs::path(xdg) : environment.home / ".config";
    return environment;
}

fs::path LoginItem::autostartFile(const Environment& environment) {
    return environment.configHome / "autostart" / (std::string(bundleIdentifier(environment.variant)) + ".desktop");
}

LaunchAtLoginStatus LoginItem::status(const Environment& environment) {
    if (!InstallTree::prefix(environment.executable)) return LaunchAtLoginStatus::notInstalled;
    return isEnabledEntry(environment) ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled;
}

LaunchAtLoginStatus LoginItem::setEnabled(bool enabled, const Environment& environment) {
    const auto before = status(environment);
    if (before == LaunchAtLoginStatus::notInstalled) return before;
    const auto file = autostartFile(environment);
    if (enabled && before != LaunchAtLoginStatus::enabled) {
        AtomicFile::write(entryText(environment), file, entryPermissions);
    } else if (!enabled && before == LaunchAtLoginStatus::enabled) {
        if (::unlink(file.c_str()) < 0 && errno != ENOENT) throw PersistenceError::io("unlink", file.string(), errno);
    }
    return status(environment);
}

void LoginItem::openSystemSettings() { Log("system").info("login items have no settings pane to open here"); }

}  // namespace vexmoor
