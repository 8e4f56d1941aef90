// What a host writes into the runtime folder to say that it runs, as any
// local process could write it: the announcement file, the "frontmost"
// file and the names of both, read by their readers and by the workspace
// that scans the folder. Whatever an announcement says, a host is taken
// only with a valid identifier, version and path, for the process that
// runs under its pid with its start time.
//
// Input: the file's text. "$START" in it stands for this process's start
// time, so that an announcement can name the running process.

#include "FuzzSupport.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/ProcessInfo.hpp"
#include "PaletteServices/Cubase/SystemWorkspace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vexmoor;

namespace {

namespace fs = std::filesystem;
namespace Format = AppAnnouncementFormat;

// A pid no process has: its file is a leftover.
constexpr std::int32_t goneProcess = 2147483646;

const fs::path& folder() {
    static const fs::path made = [] {
        char pattern[] = "/tmp/vexmoor-announcements-XXXXXX";
        const char* root = ::mkdtemp(pattern);
        if (root == nullptr) std::abort();
        const fs::path apps = fs::path(root) / "vexmoor" / "apps";
        AnnouncementFolder::prepare(apps);
        return apps;
    }();
    return made;
}

void write(const fs::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written <= 0) std::abort();
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
}

void readFormats(std::string_view text) {
    if (const auto announcement = Format::decode(text)) {
        fuzz::require(!announcement->bundleIdentifier.empty() &&
                          announcement->bundleIdentifier.size() <= Format::maxBundleIdentifierSize,
                      "an identifier of 1 to 255 bytes");
        fuzz::require(!announcement->shortVersion || announcement->shortVersion->size() <= Format::maxShortVersionSize,
                      "a version of at most 64 bytes");
        fuzz::require(!announcement->bundlePath || fs::path(*announcement->bundlePath).is_absolute(),
                      "an absolute bundle path");
        fuzz::require(Format::decode(Format::encode(*announcement)) == announcement,
                      "what was read is written back to the same announcement");
    }
    if (const auto pid = Format::pidFromFileName(text)) {
        fuzz::require(*pid > 0, "a file names a positive pid");
        fuzz::require(Format::fileName(*pid) == text, "a file's name is its pid's one way of writing");
    }
    if (const auto pid = Format::frontmostPID(text)) {
        fuzz::require(*pid > 0, "the front-most pid is positive");
        fuzz::require(text == std::to_string(*pid) || text == std::to_string(*pid) + "\n",
                      "the front-most file holds the pid and at most a line break");
    }
    (void)ProcessInfo::startTimeFromStat(text);
}

void scanFolder(const std::string& text) {
    const auto own = static_cast<std::int32_t>(::getpid());
    write(folder() / Format::fileName(own), text);
    write(folder() / Format::fileName(goneProcess), text);
    write(folder() / std::string(Format::frontmostFileName), text.substr(0, Format::maxFrontmostFileSize + 1));

    ManualExecutor executor;
    SystemWorkspace workspace(executor, nullptr, folder());
    const auto applications = workspace.runningApplications();
    fuzz::require(applications.size() <= 1, "only this process runs");
    if (!applications.empty()) {
        const auto announcement = Format::decode(text);
        fuzz::require(announcement.has_value(), "a host comes from a valid announcement");
        fuzz::require(applications[0].pid == own, "under its own pid");
        fuzz::require(applications[0].bundleIdentifier == announcement->bundleIdentifier, "with its identifier");
        fuzz::require(announcement->startTime == ProcessInfo::startTime(own), "for the process that runs now");
    }
    if (Format::decode(text))
        fuzz::require(!fs::exists(folder() / Format::fileName(goneProcess)), "a gone process's file is removed");
    if (const auto front = workspace.frontmostApplicationPID()) fuzz::require(*front > 0, "a positive front-most pid");

    for (const auto& entry : fs::directory_iterator(folder())) fs::remove(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(fuzz::text(data, size));
    readFormats(text);
    static const std::string start = std::to_string(ProcessInfo::startTime(::getpid()).value_or(0));
    for (std::size_t at; (at = text.find("$START")) != std::string::npos;) text.replace(at, 6, start);
    scanFolder(text);
    return 0;
}
