#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// The about window's credits in their two parts: a sentence in the body
// style, then the notices as they stand, in a small fixed-width font and
// the secondary colour.
struct AboutCreditsText {
    std::string sentence;
    std::string notices;

    friend bool operator==(const AboutCreditsText&, const AboutCreditsText&) = default;
};

// What the about dialog shows besides the icon.
struct AboutContent {
    std::string name = "Vexmoor";
    std::string version;                      // the project's version, as `status` reports it
    std::string build;                        // the compile-time build string
    std::optional<AboutCreditsText> credits;  // only with the bundled notices

    // This build's version and build, with the credits of `resourceDirectory`.
    static AboutContent ofThisBuild(const std::optional<std::filesystem::path>& resourceDirectory);

    // "Version 1.0.0 (build 7)".
    std::string versionLine() const;

    friend bool operator==(const AboutContent&, const AboutContent&) = default;
};

namespace AboutCredits {

// The bundled notices of the libraries the app is built on. Linux builds
// have no software-update framework to credit; these take its place.
inline constexpr const char* noticesFileName = "third-party-notices.txt";

// The sentence, then the notices unchanged.
AboutCreditsText fromNotices(const std::string& notices);
// From the notices file in `resourceDirectory`: none when the folder, the
// file or a readable UTF-8 text is missing.
std::optional<AboutCreditsText> fromResources(const std::optional<std::filesystem::path>& resourceDirectory);

}  // namespace AboutCredits

}  // namespace vexmoor
