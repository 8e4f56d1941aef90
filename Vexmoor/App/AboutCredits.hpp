#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// What the about dialog shows besides the icon.
struct AboutContent {
    std::string name = "Vexmoor";
    std::string version;                 // the project's version, as `status` reports it
    std::string build;                   // the compile-time build string
    std::optional<std::string> credits;  // only with a bundled licence text

    // This build's version and build, with the credits of `resourceDirectory`.
    static AboutContent ofThisBuild(const std::optional<std::filesystem::path>& resourceDirectory);

    // "Version 1.0.0 (build 7)".
    std::string versionLine() const;

    friend bool operator==(const AboutContent&, const AboutContent&) = default;
};

namespace AboutCredits {

// The bundled licence of the software-update framework, when one ships.
// Linux builds have no updater, so normally there is none.
inline constexpr const char* licenceFileName = "update-framework-licence.txt";

// One sentence, two line feeds, then the licence text unchanged.
std::string fromLicenceText(const std::string& licenceText);
// From the licence file in `resourceDirectory`: none when the folder, the
// file or a readable UTF-8 text is missing.
std::optional<std::string> fromResources(const std::optional<std::filesystem::path>& resourceDirectory);

}  // namespace AboutCredits

}  // namespace vexmoor
