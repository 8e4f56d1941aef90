#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vexmoor {

struct AppPaths;

// Removes the staged copies (".<name>.<UUID>.tmp", as AtomicFile names
// them) that a writer killed mid-write left in the data folder or the cache
// folder, where nothing else would ever remove them.
//
// Another writer of ours may be at work meanwhile (the tool's offline
// generate, a second copy of the app starting), and no one lock guards
// every write, so age decides: a writer stages, flushes and renames within
// moments and keeps its file's modification time fresh while it writes,
// so a staged copy untouched for `minimumAge` has no writer left.
//
// Only regular files of this user whose names match exactly (upper-case
// UUID, suffix "tmp") are removed, directly in the data folder and in its
// manifests and snapshots folders (where our writers stage too), and
// directly in the cache folder (the search snapshot's); symbolic links are
// never followed. Backups (".bak") stay: after a profile import
// killed mid-way one may hold the only copy of a replaced document.
struct StagedFileSweep {
    struct Failure {
        std::filesystem::path path;
        int errorNumber = 0;
    };
    std::vector<std::filesystem::path> removed;
    std::vector<Failure> failed;  // found, old enough, but not removed

    static constexpr std::chrono::minutes defaultMinimumAge{10};

    // A missing or unreadable folder gives an empty result; never throws
    // but for a lack of memory.
    static StagedFileSweep inDataFolder(const AppPaths& paths, std::chrono::system_clock::time_point now,
                                        std::chrono::seconds minimumAge = defaultMinimumAge);
    // The same in the cache folder; nothing without one.
    static StagedFileSweep inCacheFolder(const AppPaths& paths, std::chrono::system_clock::time_point now,
                                         std::chrono::seconds minimumAge = defaultMinimumAge);

    // Exactly the names AtomicFile stages under.
    static bool isStagedName(std::string_view name);
};

}  // namespace vexmoor
