#include "PaletteCore/Persistence/AppPaths.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

std::string_view component(std::string_view role, std::string_view value) {
    if (value.empty() || value == "." || value == ".." || value.find('/') != std::string_view::npos ||
        value.find('\0') != std::string_view::npos)
        throw PersistenceError::invalidName(std::string(role), std::string(value));
    return value;
}

std::string_view fingerprintComponent(std::string_view value) {
    bool valid = value.size() == 8;
    for (char c : value) valid = valid && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!valid) throw PersistenceError::invalidName("fingerprint", std::string(value));
    return value;
}

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

fs::path dataHome() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory
    // rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
    return homeFolder() / ".local" / "share";
}

fs::path cacheHome() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return xdg;
    return homeFolder() / ".cache";
}

}  // namespace

AppPaths AppPaths::standard(AppVariant variant) {
    const std::string_view name = dataDirectoryName(variant);
    return {.root = dataHome() / name, .cacheRoot = cacheHome() / name};
}

std::optional<fs::path> AppPaths::searchSnapshot() const {
    if (cacheRoot.empty()) return std::nullopt;
    return cacheRoot / "offline-search.snapshot";
}

fs::path AppPaths::registry(std::string_view product) const {
    std::string name = "registry-";
    name += component("product", product);
    name += ".json";
    return root / name;
}

fs::path AppPaths::catalogCache(std::string_view product, std::string_view version) const {
    std::string name = "catalog-cache-";
    name += component("product", product);
    name += '-';
    name += component("version", version);
    name += ".json";
    return root / name;
}

fs::path AppPaths::manifest(std::string_view fingerprint) const {
    std::string name(fingerprintComponent(fingerprint));
    name += ".json";
    return manifestsDirectory() / name;
}

fs::path AppPaths::menuMap(std::string_view product, std::string_view version, std::string_view language) const {
    std::string name = "menumap-";
    name += component("product", product);
    name += '-';
    name += component("version", version);
    name += '-';
    name += component("language", language);
    name += ".json";
    return root / name;
}

void AppPaths::createRoot() const { fileio::createFolders(root); }

}  // namespace vexmoor
