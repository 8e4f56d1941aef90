#include "VexmoorCLI/Console.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <unistd.h>

#include <cerrno>

namespace vexmoor {

namespace {

// Writes all of the text, retrying short writes and interruptions; any
// other failure drops the rest.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

Console::Console(bool isInteractive, Writer writeOut, Writer writeErr)
    : isInteractive_(isInteractive), writeOut_(std::move(writeOut)), writeErr_(std::move(writeErr)) {}

std::shared_ptr<Console> Console::standard() {
    return std::make_shared<Console>(
        ::isatty(STDERR_FILENO) == 1, [](std::string_view text) { writeAll(STDOUT_FILENO, text); },
        [](std::string_view text) { writeAll(STDERR_FILENO, text); });
}

void Console::clearProgressLine() {
    if (!showsProgress) return;
    showsProgress = false;
    writeErr_("\r\x1b[K");
}

namespace JSONText {

std::string encode(const JSONValue& value, Formatting formatting) {
    try {
        return writeJSONText(toJSON(value), {.pretty = formatting == Formatting::pretty});
    } catch (...) {
        return "null";
    }
}

}  // namespace JSONText

}  // namespace vexmoor
