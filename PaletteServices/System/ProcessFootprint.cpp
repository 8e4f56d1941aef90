#include "PaletteServices/System/ProcessFootprint.hpp"

#include <charconv>
#include <limits>

namespace vexmoor {
namespace {

enum class Field { missing, invalid, valid };

// The value of a "Name:  1234 kB" line, in bytes.
Field readField(std::string_view status, std::string_view name, std::uint64_t& bytes) {
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = status.find(name, at);
        if (found == std::string_view::npos) return Field::missing;
        at = found + name.size();
        if ((found == 0 || status[found - 1] == '\n') && at < status.size() && status[at] == ':') break;
    }
    std::string_view rest = status.substr(at + 1);
    rest = rest.substr(0, rest.find('\n'));
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kilobytes);
    if (error != std::errc() || end == rest.data()) return Field::invalid;
    if (std::string_view(end, static_cast<std::size_t>(rest.data() + rest.size() - end)) != " kB")
        return Field::invalid;
    if (kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024) return Field::invalid;
    bytes = kilobytes * 1024;
    return Field::valid;
}

}  // namespace

std::optional<std::uint64_t> footprintFromProcStatus(std::string_view status) {
    std::uint64_t anonymous = 0;
    std::uint64_t swapped = 0;
    if (readField(status, "RssAnon", anonymous) != Field::valid) return std::nullopt;
    if (readField(status, "VmSwap", swapped) == Field::invalid) return std::nullopt;
    if (swapped > std::numeric_limits<std::uint64_t>::max() - anonymous) return std::nullopt;
    return anonymous + swapped;
}

}  // namespace vexmoor
