#pragma once

#include "PaletteCore/Model/JSONValue.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexmoor {

// The one way the tool writes: standard output for answers, standard error
// for failures, events and the single progress line a terminal may show.
// Writers add no line end and ignore failed writes. Much of what the tool
// prints comes from elsewhere (Cubase's names, window titles, a server's
// line), so everything but the console's own line control goes out as
// terminal-safe text. Single-threaded.
class Console {
public:
    using Writer = std::function<void(std::string_view text)>;

    Console(bool isInteractive, Writer writeOut, Writer writeErr);

    // Standard output and standard error of the process; interactive when
    // standard error is a terminal.
    static std::shared_ptr<Console> standard();

    bool isInteractive() const { return isInteractive_; }
    // The text made terminal-safe (terminalSafeText).
    void writeOut(std::string_view text) const;
    void writeErr(std::string_view text) const;
    // Replaces the progress line with `text` on standard error, without a
    // line end; sets showsProgress.
    void showProgress(std::string_view text);

    // A progress line is on the terminal: it was written without a line end.
    bool showsProgress = false;

    // Erases the progress line, if one is shown, with CR ESC [ K on
    // standard error. Every write other than a progress line comes after it.
    void clearProgressLine();

private:
    const bool isInteractive_;
    const Writer writeOut_;
    const Writer writeErr_;
};

// The text with every control character but line feed and tab (C0, DEL,
// U+0080…U+009F) and every ill-formed UTF-8 sequence replaced by U+FFFD, so
// that no text can move the cursor, retitle or ring the user's terminal.
std::string terminalSafeText(std::string_view text);

// The JSON text the tool prints: keys sorted, "/" unescaped, two blanks of
// indentation when pretty. DEL and U+0080…U+009F, which JSON allows raw,
// are written as \u escapes like the other controls.
namespace JSONText {

enum class Formatting { compact, pretty };

std::string encode(const JSONValue& value, Formatting formatting);

}  // namespace JSONText

}  // namespace vexmoor
