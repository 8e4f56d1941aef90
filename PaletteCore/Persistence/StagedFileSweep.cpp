#include "PaletteCore/Persistence/StagedFileSweep.hpp"

#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace vexmoor {
namespace {

constexpr std::string_view stagedSuffix = "tmp";

std::chrono::system_clock::time_point modifiedAt(const struct stat& st) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// Sweeps the open folder `folder` (shown as `shown`); the descriptor stays
// the caller's.
void sweepFolder(int folder, const std::filesystem::path& shown, std::chrono::system_clock::time_point now,
                 std::chrono::seconds minimumAge, StagedFileSweep& result) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listed), &::closedir);
    if (!directory) {
        ::close(listed);
        return;
    }
    // Names first, removals after: a folder changed while it is read may
    // list an entry twice or not at all.
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(directory.get()))
        if (StagedFileSweep::isStagedName(entry->d_name)) candidates.emplace_back(entry->d_name);

    const uid_t self = ::geteuid();
    for (const std::string& name : candidates) {
        struct stat st {};
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != self) continue;
        // A time in the future (a clock set back) counts as fresh.
        if (now - modifiedAt(st) < minimumAge) continue;
        if (::unlinkat(folder, name.c_str(), 0) == 0)
            result.removed.push_back(shown / name);
        else if (errno != ENOENT)  // gone meanwhile: its writer renamed it
            result.failed.push_back({shown / name, errno});
    }
}

}  // namespace

bool StagedFileSweep::isStagedName(std::string_view name) {
    if (!fileio::hiddenSiblingOf(name, stagedSuffix)) return false;
    constexpr std::size_t uuidLength = 36;
    const std::string_view uuid = name.substr(name.size() - stagedSuffix.size() - 1 - uuidLength, uuidLength);
    // AtomicFile writes the UUID in upper case; another form is not ours.
    const auto parsed = UUID::parse(uuid);
    return parsed && parsed->string() == uuid;
}

StagedFileSweep StagedFileSweep::inDataFolder(const AppPaths& paths, std::chrono::system_clock::time_point now,
                                              std::chrono::seconds minimumAge) {
    StagedFileSweep result;
    // The data folder itself may be a link the user made; its subfolders
    // are opened through it and never followed.
    const FileDescriptor root(::open(paths.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return result;
    sweepFolder(root.get(), paths.root, now, minimumAge, result);
    for (const std::filesystem::path& sub : {paths.manifestsDirectory(), paths.snapshotsDirectory()}) {
        const FileDescriptor folder(
            ::openat(root.get(), sub.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder) sweepFolder(folder.get(), sub, now, minimumAge, result);
    }
    return result;
}

StagedFileSweep StagedFileSweep::inCacheFolder(const AppPaths& paths, std::chrono::system_clock::time_point now,
                                               std::chrono::seconds minimumAge) {
    StagedFileSweep result;
    if (paths.cacheRoot.empty()) return result;
    const FileDescriptor root(::open(paths.cacheRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root) sweepFolder(root.get(), paths.cacheRoot, now, minimumAge, result);
    return result;
}

}  // namespace vexmoor
