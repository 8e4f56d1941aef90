/*
 * Keeps the messages of entries whose category and level match exactly, in the capture's order.
 */
#include "kit/LogLines.hpp"

namespace vexmoor::test {

std::vector<std::string> logLines(const LogCapture& log, std::string_view category, LogLevel level) {
    std::vector<std::string> lines;
    for (const auto& entry : log.entries())
        if (entry.category == category && entry.level == level) lines.push_back(entry.message);
    return lines;
}

}  // namespace vexmoor::test
