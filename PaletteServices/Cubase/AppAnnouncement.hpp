#pragma once

// How a running host tells the Cubase monitor that it runs. Any program may
// announce itself this way (the host simulator does, as
// "com.steinberg.cubase14"); this file is the format's reference.
//
// The folder: $XDG_RUNTIME_DIR/vexmoor/apps, both "vexmoor" and "apps" real
// folders (no links) of mode 0700 owned by the user. There is no folder
// without XDG_RUNTIME_DIR: nothing announces and nothing is seen.
//
// One file per running host, named by its process id: "<pid>.json", the
// pid in decimal without sign or leading zero. Written whole (a hidden
// temporary sibling renamed over the name), mode 0600, owned by the user,
// at most 4096 bytes; removed when the host quits. Its content is one
// UTF-8 JSON object; unknown keys are ignored:
//
//   {"architecture": "x86_64", "bundleIdentifier": "com.steinberg.cubase14",
//    "bundlePath": "/opt/host-sim", "shortVersion": "14.0.50",
//    "startTime": 123456}
//
//   bundleIdentifier  string, required, 1 to 255 bytes.
//   shortVersion      string, optional, at most 64 bytes.
//   bundlePath        string, optional, an absolute path.
//   architecture      string, optional: "arm64", "x86_64" or "unknown";
//                     the monitor reads the executable itself and uses
//                     this only when it cannot.
//   startTime         integer, required: field 22 of /proc/<pid>/stat of
//                     the announcing process (clock ticks after boot). A
//                     file whose start time is not the running process's
//                     was left by one that died, and is removed.
//
// A file counts only while the process with that pid runs, belongs to the
// user and has that start time.
//
// Optional: a file "frontmost" in the same folder (same rules, at most 32
// bytes) holding the decimal pid of the front-most application, and
// nothing else but a final line break. It stands in for the window
// manager's active window on desktops that have none; an empty file means
// no application is in front.

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexmoor {

struct AppAnnouncement {
    std::string bundleIdentifier;
    std::optional<std::string> shortVersion;
    std::optional<std::string> bundlePath;
    std::optional<CubaseArchitecture> architecture;
    std::uint64_t startTime = 0;

    friend bool operator==(const AppAnnouncement&, const AppAnnouncement&) = default;
};

namespace AppAnnouncementFormat {

inline constexpr std::size_t maxFileSize = 4096;
inline constexpr std::size_t maxFrontmostFileSize = 32;
inline constexpr std::size_t maxBundleIdentifierSize = 255;
inline constexpr std::size_t maxShortVersionSize = 64;
inline constexpr std::string_view frontmostFileName = "frontmost";

std::string encode(const AppAnnouncement& announcement);
// Nothing for text that breaks any rule above.
std::optional<AppAnnouncement> decode(std::string_view text);

// "4242.json"
std::string fileName(std::int32_t pid);
// The pid of a file name of that form, positive and within 32 bits.
std::optional<std::int32_t> pidFromFileName(std::string_view name);
// The pid of a "frontmost" file; nothing for an empty file or other text.
std::optional<std::int32_t> frontmostPID(std::string_view text);

}  // namespace AppAnnouncementFormat

// A folder that cannot be used, or a file that cannot be written.
class AnnouncementError : public std::runtime_error, public Transferable<AnnouncementError> {
public:
    using std::runtime_error::runtime_error;
};

namespace AnnouncementFolder {

// $XDG_RUNTIME_DIR/vexmoor/apps; nothing when XDG_RUNTIME_DIR is not set to
// an absolute path.
std::optional<std::filesystem::path> defaultPath();
// Makes the folder and its parent with mode 0700 where missing, and checks
// that both are real folders of this user that nobody else can enter
// (narrowing the mode of one of ours that is wider). Throws
// AnnouncementError naming the folder and the reason.
void prepare(const std::filesystem::path& folder);

}  // namespace AnnouncementFolder

// This process's announcement: written when made, removed when the value
// goes (unless the process ends first: the monitor then removes it).
class Announcement {
public:
    struct Details {
        std::string bundleIdentifier;
        std::optional<std::string> shortVersion;
        std::optional<std::string> bundlePath;
    };

    // Prepares the folder and writes "<own pid>.json" with this process's
    // start time and executable architecture. Throws AnnouncementError.
    static Announcement announce(const Details& details, const std::filesystem::path& folder);
    Announcement(Announcement&& other) noexcept;
    Announcement& operator=(Announcement&& other) noexcept;
    Announcement(const Announcement&) = delete;
    Announcement& operator=(const Announcement&) = delete;
    ~Announcement() { withdraw(); }

    void withdraw();
    const std::filesystem::path& path() const { return path_; }

private:
    explicit Announcement(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Writes the "frontmost" file of `folder` (empty for none). Throws
// AnnouncementError.
void writeFrontmostFile(const std::filesystem::path& folder, std::optional<std::int32_t> pid);

}  // namespace vexmoor
