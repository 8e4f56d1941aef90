#include "PaletteServices/Cubase/AppAnnouncement.hpp"

#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/Cubase/ProcessInfo.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& folder, const std::string& reason) {
    throw AnnouncementError("announcement folder " + folder.string() + ": " + reason);
}

void prepareOne(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) fail(folder, std::strerror(errno));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) fail(folder, std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) fail(folder, "not a folder");
    if (st.st_uid != ::geteuid()) fail(folder, "owned by another user");
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) fail(folder, std::strerror(errno));
}

void writeFile(const std::string& text, const fs::path& path) {
    try {
        AtomicFile::write(text, path, 0600);
    } catch (const PersistenceError& error) {
        throw AnnouncementError(std::string("announcement not written: ") + error.what());
    }
}

}  // namespace

namespace AnnouncementFolder {

std::optional<fs::path> defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !fs::path(runtime).is_absolute()) return std::nullopt;
    return fs::path(runtime) / "vexmoor" / "apps";
}

void prepare(const fs::path& folder) {
    prepareOne(folder.parent_path());
    prepareOne(folder);
}

}  // namespace AnnouncementFolder

Announcement Announcement::announce(const Details& details, const fs::path& folder) {
    AnnouncementFolder::prepare(folder);
    const auto pid = static_cast<std::int32_t>(::getpid());
    const auto startTime = ProcessInfo::startTime(pid);
    if (!startTime) throw AnnouncementError("announcement not written: the start time of this process is unknown");
    const AppAnnouncement announcement{
        .bundleIdentifier = details.bundleIdentifier,
        .shortVersion = details.shortVersion,
        .bundlePath = details.bundlePath,
        .architecture = ProcessInfo::executableArchitecture(pid),
        .startTime = *startTime,
    };
    const std::string text = AppAnnouncementFormat::encode(announcement);
    // What the monitor would refuse is not written.
    if (!AppAnnouncementFormat::decode(text)) throw AnnouncementError("announcement not written: invalid details");
    const fs::path path = folder / AppAnnouncementFormat::fileName(pid);
    writeFile(text, path);
    return Announcement(path);
}

Announcement::Announcement(Announcement&& other) noexcept : path_(std::exchange(other.path_, {})) {}

Announcement& Announcement::operator=(Announcement&& other) noexcept {
    if (this != &other) {
        withdraw();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void Announcement::withdraw() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    path_.clear();
}

void writeFrontmostFile(const fs::path& folder, std::optional<std::int32_t> pid) {
    AnnouncementFolder::prepare(folder);
    writeFile(pid ? std::to_string(*pid) + "\n" : std::string(), folder / AppAnnouncementFormat::frontmostFileName);
}

}  // namespace vexmoor
