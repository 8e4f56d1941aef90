#pragma once

#include "PaletteCore/Model/AppVariant.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vexmoor {

// The data folder of one build variant and the names of the shared files in
// it. Every path is computed from `root` on demand; nothing touches the disk
// except `createRoot`.
struct AppPaths {
    std::filesystem::path root;
    // The variant's folder of files that can be made again from the data
    // folder at any time; empty when there is none, and then nothing is
    // kept there.
    std::filesystem::path cacheRoot;

    // $XDG_DATA_HOME (default ~/.local/share) / "Vexmoor" or "VexmoorDev",
    // and the same name in $XDG_CACHE_HOME (default ~/.cache).
    static AppPaths standard(AppVariant variant);

    std::filesystem::path settings() const { return root / "settings.json"; }
    std::filesystem::path library() const { return root / "library.json"; }
    std::filesystem::path macros() const { return root / "macros.json"; }
    std::filesystem::path chains() const { return root / "chains.json"; }
    std::filesystem::path usageEvents() const { return root / "usage-events.jsonl"; }
    std::filesystem::path usageSnapshot() const { return root / "usage.json"; }
    std::filesystem::path socket() const { return root / "palette.sock"; }
    std::filesystem::path registryLock() const { return root / "registry.lock"; }
    std::filesystem::path instanceLock() const { return root / "instance.lock"; }
    std::filesystem::path manifestsDirectory() const { return root / "manifests"; }
    // The diagnostic snapshots the tool asks for.
    std::filesystem::path snapshotsDirectory() const { return root / "snapshots"; }
    // What offline `find` reads instead of building its index; none
    // without a cache folder.
    std::optional<std::filesystem::path> searchSnapshot() const;

    // The arguments may come from Cubase's files or the MIDI port, so each
    // must be one plain path component (no "/", no NUL, not empty, "." or
    // ".."), and a fingerprint exactly 8 lower-case hexadecimal digits;
    // anything else fails with PersistenceError invalidName. Valid values are
    // inserted unchanged.

    // "registry-<product>.json"
    std::filesystem::path registry(std::string_view product) const;
    // "catalog-cache-<product>-<version>.json"
    std::filesystem::path catalogCache(std::string_view product, std::string_view version) const;
    // "manifests/<fingerprint>.json"
    std::filesystem::path manifest(std::string_view fingerprint) const;
    // "menumap-<product>-<version>-<language>.json"
    std::filesystem::path menuMap(std::string_view product, std::string_view version, std::string_view language) const;

    // Creates `root` and its missing parents, each with mode 0700; an existing
    // root keeps its mode. Fails with the platform's file error.
    void createRoot() const;

    friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::AppPaths> {
    std::size_t operator()(const vexmoor::AppPaths& paths) const noexcept {
        return std::filesystem::hash_value(paths.root);
    }
};
