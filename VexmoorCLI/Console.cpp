/*
 * Makes every outgoing byte fit for a terminal and writes it to the process's standard output and
 * error. terminalSafeText validates UTF-8 and then swaps C0, DEL and C1 controls for the
 * replacement character, and each Console writer passes its text through it first. The progress
 * line is the exception: the erase sequence is sent raw, and the public showsProgress flag records
 * that a line without a line end is on screen so that clearProgressLine erases it only once.
 * JSONText::encode serializes a value and then escapes the DEL and C1 bytes that JSON would leave
 * raw.
 */
#include "VexmoorCLI/Console.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vexmoor {

namespace {

// Writes all of the text, retrying short writes and interruptions; any
// other failure drops the rest.
void writeAll(int fd, std::string_view text) {
    // A short write removes only the bytes taken and loops for the rest, so a 10-byte text written
    // as 6 and then 4 arrives whole.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // EINTR retries the same bytes; every other error returns and drops whatever is left, with
        // nothing reported to the caller.
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // written is not negative here, so the cast to size_t cannot wrap.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The UTF-8 bytes of U+FFFD, the character that replaces each control.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view eraseLine = "\r\x1b[K";

// True when position i starts the two-byte UTF-8 form of U+0080…U+009F, a 0xC2 lead followed by a
// byte in 0x80…0x9F; the bounds check keeps a trailing lone 0xC2 from reading past the end.
bool isC1Lead(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string terminalSafeText(std::string_view text) {
    // Validation comes first, so ill-formed sequences are already replacement characters and the
    // byte loop below sees only well-formed UTF-8.
    const std::string valid = unicode::validUTF8(text);
    std::string safe;
    safe.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        // Line feed and tab are the only C0 bytes kept; for example "a", ESC, "b" becomes "a",
        // U+FFFD, "b".
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            safe += replacementCharacter;
        } else if (isC1Lead(valid, i)) {
            safe += replacementCharacter;
            ++i;
        } else {
            safe += valid[i];
        }
    }
    return safe;
}

Console::Console(bool isInteractive, Writer writeOut, Writer writeErr)
    : isInteractive_(isInteractive), writeOut_(std::move(writeOut)), writeErr_(std::move(writeErr)) {}

// Interactivity is taken from standard error, where progress lines go, and not from standard
// output, so piping the answers still lets progress show on a terminal.
std::shared_ptr<Console> Console::standard() {
    return std::make_shared<Console>(
        ::isatty(STDERR_FILENO) == 1, [](std::string_view text) { writeAll(STDOUT_FILENO, text); },
        [](std::string_view text) { writeAll(STDERR_FILENO, text); });
}

void Console::writeOut(std::string_view text) const { writeOut_(terminalSafeText(text)); }

void Console::writeErr(std::string_view text) const { writeErr_(terminalSafeText(text)); }

// The erase sequence is added outside terminalSafeText, which would otherwise replace its CR and
// ESC.
void Console::showProgress(std::string_view text) {
    writeErr_(std::string(eraseLine) + terminalSafeText(text));
    showsProgress = true;
}

void Console::clearProgressLine() {
    // Without a progress line nothing is written, so calling this before every write costs
    // nothing; the flag is cleared before the erase is sent.
    if (!showsProgress) return;
    showsProgress = false;
    writeErr_(eraseLine);
}

namespace JSONText {

std::string encode(const JSONValue& value, Formatting formatting) {
    std::string text;
    // Any exception from conversion or writing, of any type, makes the result the JSON text
    // "null".
    try {
        text = writeJSONText(toJSON(value), {.pretty = formatting == Formatting::pretty});
    } catch (...) {
        return "null";
    }
    // Raw DEL and C1 can only stand inside strings: escape them there.
    std::string escaped;
    escaped.reserve(text.size());
    char digits[8];
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 0x7F) {
            escaped += "\\u007f";
        } else if (isC1Lead(text, i)) {
            std::snprintf(digits, sizeof digits, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            escaped += digits;
            ++i;
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

}  // namespace JSONText

}  // namespace vexmoor
