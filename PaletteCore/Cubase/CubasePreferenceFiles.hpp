#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// Which file of each kind in a host's preferences folder feeds the catalog,
// decided from names and dates alone; nothing is read or written.
struct CubasePreferenceFiles {
    std::filesystem::path directory;
    std::optional<std::string> edition;  // such as "Cubase Pro"
    // Always named, whether they exist or not.
    std::filesystem::path keyCommands;
    std::filesystem::path pluginManager;
    std::filesystem::path plugInfoV4;
    std::filesystem::path langCfg;
    // Present only when the listing showed them.
    std::optional<std::filesystem::path> vst3CacheDirectory;
    std::optional<std::filesystem::path> vst3Plugins;
    std::optional<std::filesystem::path> vst3Blocklist;
    std::optional<std::filesystem::path> moduleCache;
    std::optional<std::filesystem::path> vst2Infos;
    std::optional<std::filesystem::path> vst2Blacklist;

    friend bool operator==(const CubasePreferenceFiles&, const CubasePreferenceFiles&) = default;

    // Lists `directory` once, each eligible VST3 cache folder once and the
    // chosen one again. Never fails: a folder that cannot be listed counts
    // as empty.
    static CubasePreferenceFiles resolve(const std::filesystem::path& directory, CubaseProduct product,
                                         CubaseArchitecture architecture, const DirectoryListing& listing);

    // The files whose identities decide whether a cached catalog is current
    // and whose changes the watcher reacts to, in a fixed order: the three
    // fixed catalog files, then the present ones of vst3Plugins,
    // vst3Blocklist, moduleCache, vst2Infos, vst2Blacklist.
    std::vector<std::filesystem::path> catalogSources() const;

    // The newest of the product's module cache files names the edition;
    // only without any, the newest of its VST3 cache folders.
    static std::optional<std::string> detectEdition(const std::vector<DirectoryEntry>& files,
                                                    const std::vector<DirectoryEntry>& folders, CubaseProduct product);

    // The newest "<edition> VST3 Cache" folder (" (arm64)" appended for
    // arm64) among `entries` of `folder`, of the detected edition when one
    // matches; never a folder of the other architecture.
    static std::optional<std::filesystem::path> vst3CacheFolder(const std::filesystem::path& folder,
                                                                const std::vector<DirectoryEntry>& entries,
                                                                const std::optional<std::string>& edition,
                                                                CubaseProduct product, CubaseArchitecture architecture,
                                                                const DirectoryListing& listing);

    // " VST3 Cache": what precedes it in a folder name is an edition.
    static constexpr std::string_view vst3CacheMarker = " VST3 Cache";
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::CubasePreferenceFiles, f, f.directory, f.edition, f.keyCommands, f.pluginManager,
                    f.plugInfoV4, f.langCfg, f.vst3CacheDirectory, f.vst3Plugins, f.vst3Blocklist, f.moduleCache,
                    f.vst2Infos, f.vst2Blacklist);
