#pragma once

#include "PaletteCore/Model/JSONValue.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vexmoor {

// The one way the tool writes: standard output for answers, standard error
// for failures, events and the single progress line a terminal may show.
// Writers add no line end and ignore failed writes. Single-threaded.
class Console {
public:
    using Writer = std::function<void(std::string_view text)>;

    Console(bool isInteractive, Writer writeOut, Writer writeErr);

    // Standard output and standard error of the process; interactive when
    // standard error is a terminal.
    static std::shared_ptr<Console> standard();

    bool isInteractive() const { return isInteractive_; }
    void writeOut(std::string_view text) const { writeOut_(text); }
    void writeErr(std::string_view text) const { writeErr_(text); }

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

// The JSON text the tool prints: keys sorted, "/" unescaped.
namespace JSONText {

enum class Formatting { compact, pretty };

std::string encode(const JSONValue& value, Formatting formatting);

}  // namespace JSONText

}  // namespace vexmoor
