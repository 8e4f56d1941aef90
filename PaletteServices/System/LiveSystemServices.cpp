#include "PaletteServices/System/LiveSystemServices.hpp"

#include "PaletteServices/System/Log.hpp"

#include <charconv>
#include <limits>

namespace vexmoor {
namespace {

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::uint64_t> readNumber(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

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

std::optional<std::uint64_t> residentBytesFromStatm(std::string_view statm, std::uint64_t pageSize) {
    if (!readNumber(statm)) return std::nullopt;
    if (statm.empty() || statm.front() != ' ') return std::nullopt;
    const auto pages = readNumber(statm);
    if (!pages || pageSize == 0 || *pages > std::numeric_limits<std::uint64_t>::max() / pageSize) return std::nullopt;
    if (!statm.empty() && statm.front() != ' ' && statm.front() != '\n') return std::nullopt;
    return *pages * pageSize;
}

bool LiveSystemServices::openURL(const std::string& url) {
    // The opener takes an argument starting with "-" for an option.
    if (!hasURLScheme(url)) {
        Log("system").error("not opened: no scheme in " + url);
        return false;
    }
    return open(url);
}

bool LiveSystemServices::openFolder(const std::filesystem::path& folder) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(folder, error);
    if (error || absolute.empty()) return false;
    return open(absolute.string());
}

}  // namespace vexmoor
