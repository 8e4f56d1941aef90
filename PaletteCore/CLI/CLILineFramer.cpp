#include "PaletteCore/CLI/CLILineFramer.hpp"

#include <cstring>
#include <utility>

namespace vexmoor {

CLIFramingError::CLIFramingError(std::int64_t limit)
    : std::runtime_error("lineTooLong(limit: " + std::to_string(limit) + ")"), limit_(limit) {}

CLIFramingError CLIFramingError::lineTooLong(std::int64_t limit) { return CLIFramingError(limit); }

std::vector<std::string> CLILineFramer::push(std::string_view bytes) {
    buffer_.append(bytes);
    const auto limit = static_cast<std::size_t>(lineLimit_ < 0 ? 0 : lineLimit_);
    std::vector<std::string> lines;
    std::size_t lineStart = 0;
    std::size_t at = scanned_;
    while (at < buffer_.size()) {
        const void* found = std::memchr(buffer_.data() + at, '\n', buffer_.size() - at);
        if (!found) break;
        const auto feed = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
        std::size_t end = feed;
        if (end > lineStart && buffer_[end - 1] == '\r') --end;
        if (end - lineStart > limit) throw CLIFramingError::lineTooLong(lineLimit_);
        if (end > lineStart) lines.emplace_back(buffer_, lineStart, end - lineStart);
        lineStart = feed + 1;
        at = feed + 1;
    }
    buffer_.erase(0, lineStart);
    scanned_ = buffer_.size();

    // An unfinished line may still lose one carriage return to its line end.
    std::size_t pending = buffer_.size();
    if (pending > 0 && buffer_.back() == '\r') --pending;
    if (pending > limit) throw CLIFramingError::lineTooLong(lineLimit_);
    return lines;
}

std::optional<std::string> CLILineFramer::takeUnfinishedLine() {
    std::string rest = std::exchange(buffer_, {});
    scanned_ = 0;
    if (!rest.empty() && rest.back() == '\r') rest.pop_back();
    if (rest.empty()) return std::nullopt;
    return rest;
}

std::string CLILineFramer::finishLine(std::string json, std::int64_t limit) {
    if (std::cmp_greater(json.size(), limit)) throw CLIFramingError::lineTooLong(limit);
    json += '\n';
    return json;
}

}  // namespace vexmoor
