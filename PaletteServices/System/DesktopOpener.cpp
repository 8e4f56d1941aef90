#include "PaletteServices/System/DesktopOpener.hpp"

#include "PaletteServices/System/Log.hpp"

namespace vexmoor {
namespace {

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool hasURLScheme(std::string_view text) {
    if (text.empty() || !isASCIILetter(text.front())) return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return true;
        if (!isASCIILetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

bool DesktopOpener::openURL(const std::string& url) const {
    // The opener takes an argument starting with "-" for an option.
    if (!hasURLScheme(url)) {
        Log("system").error("not opened: no scheme in " + url);
        return false;
    }
    return open(url);
}

bool DesktopOpener::openFolder(const std::filesystem::path& folder) const {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    if (error || absolute.empty()) return false;
    return open(absolute.string());
}

}  // namespace vexmoor
