#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vexmoor {

// Hands addresses and folders to the desktop's own opener (xdg-open),
// started with an argument vector, never through a shell.
class DesktopOpener {
public:
    // `program` is run with the address or folder as its one argument,
    // looked up in PATH unless it holds a slash.
    explicit DesktopOpener(std::string program = "xdg-open") : program_(std::move(program)) {}

    // False when the address has no scheme (so it cannot pass for an
    // option) or the opener did not start; both are logged.
    bool openURL(const std::string& url) const;
    // A relative path is taken from the current folder. False when the
    // opener did not start.
    bool openFolder(const std::filesystem::path& folder) const;

private:
    bool open(const std::string& target) const;

    std::string program_;
};

// True for text that begins with a URL scheme (a letter, then letters,
// digits, "+", "-" or ".", then ":"), so it cannot pass for an option.
bool hasURLScheme(std::string_view text);

}  // namespace vexmoor
