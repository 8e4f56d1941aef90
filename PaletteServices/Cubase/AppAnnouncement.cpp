#include "PaletteServices/Cubase/AppAnnouncement.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <charconv>
#include <limits>

namespace vexmoor::AppAnnouncementFormat {
namespace {

bool isDecimal(std::string_view text) {
    if (text.empty() || text.size() > 10 || text.front() == '0') return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::int32_t> positivePID(std::string_view digits) {
    if (!isDecimal(digits)) return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::string encode(const AppAnnouncement& announcement) {
    JSONObjectWriter writer;
    writer.set("bundleIdentifier", announcement.bundleIdentifier)
        .setOptional("shortVersion", announcement.shortVersion)
        .setOptional("bundlePath", announcement.bundlePath)
        .setOptional("architecture", announcement.architecture)
        .set("startTime", announcement.startTime);
    return writeJSONText(writer.take());
}

std::optional<AppAnnouncement> decode(std::string_view text) {
    if (text.size() > maxFileSize) return std::nullopt;
    try {
        const Json json = parseJSONText(text);
        const JSONObjectReader reader(json);
        AppAnnouncement announcement{
            .bundleIdentifier = reader.required<std::string>("bundleIdentifier"),
            .shortVersion = reader.optional<std::string>("shortVersion"),
            .bundlePath = reader.optional<std::string>("bundlePath"),
            .architecture = reader.optional<CubaseArchitecture>("architecture"),
            .startTime = reader.required<std::uint64_t>("startTime"),
        };
        if (announcement.bundleIdentifier.empty() || announcement.bundleIdentifier.size() > maxBundleIdentifierSize)
            return std::nullopt;
        if (announcement.shortVersion && announcement.shortVersion->size() > maxShortVersionSize) return std::nullopt;
        if (announcement.bundlePath && !std::filesystem::path(*announcement.bundlePath).is_absolute())
            return std::nullopt;
        return announcement;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::string fileName(std::int32_t pid) { return std::to_string(pid) + ".json"; }

std::optional<std::int32_t> pidFromFileName(std::string_view name) {
    constexpr std::string_view suffix = ".json";
    if (!name.ends_with(suffix)) return std::nullopt;
    return positivePID(name.substr(0, name.size() - suffix.size()));
}

std::optional<std::int32_t> frontmostPID(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    return positivePID(text);
}

}  // namespace vexmoor::AppAnnouncementFormat
