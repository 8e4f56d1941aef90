// What the running app answers, as any process listening on the socket
// could answer: lines read as the client reads them, each event and the
// final result or failure printed by the tool's renderer, as text or JSON,
// on a terminal or not. No control byte but line feed and tab may reach
// the terminal, except the console's own erasing of its progress line, and
// everything printed is well-formed UTF-8.
//
// Input: byte 0 chooses the command, byte 1 --json (bit 0), a command
// waited for without a deadline (bit 1) and a terminal on standard error
// (bit 2); then the server's lines, up to the first response.

#include "FuzzSupport.hpp"

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "VexmoorCLI/Console.hpp"
#include "VexmoorCLI/OutputRenderer.hpp"

#include <iterator>
#include <string>

using namespace vexmoor;

namespace {

constexpr std::string_view eraseLine = "\r\x1b[K";

// The character a key types, as a hostile keyboard layout might name it.
std::optional<std::string> keyCharacter(std::int64_t keyCode) {
    if (keyCode % 3 == 0) return std::nullopt;
    if (keyCode % 3 == 1) return "\x1b]0;title\x07";
    return std::string(1, static_cast<char>('a' + keyCode % 26));
}

void requireTerminalSafe(std::string text, const char* stream) {
    for (std::size_t at; (at = text.find(eraseLine)) != std::string::npos;) text.erase(at, eraseLine.size());
    fuzz::require(unicode::validUTF8(text) == text, stream);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        fuzz::require(byte >= 0x20 || byte == '\n' || byte == '\t', stream);
        fuzz::require(byte != 0x7F, stream);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        fuzz::require(!c1, stream);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    constexpr auto commands = std::size(EnumTraits<CLICommand>::cases);
    ParsedCommand parsed{.command = EnumTraits<CLICommand>::cases[data[0] % commands].value,
                         .json = (data[1] & 1) != 0,
                         .streams = (data[1] & 2) != 0};
    std::string out;
    std::string err;
    const auto console = std::make_shared<Console>((data[1] & 4) != 0, [&](std::string_view text) { out += text; },
                                                   [&](std::string_view text) { err += text; });
    OutputRenderer renderer(parsed, console, keyCharacter);

    std::string_view lines = fuzz::text(data + 2, size - 2);
    bool answered = false;
    while (!lines.empty() && !answered) {
        const std::string_view line = lines.substr(0, lines.find('\n'));
        lines.remove_prefix(std::min(lines.size(), line.size() + 1));
        CLIServerMessage message;
        try {
            message = CLILineFramer::decodeLine<CLIServerMessage>(line);
        } catch (const DecodingError&) {
            continue;
        }
        if (const auto* event = std::get_if<CLIStreamEvent>(&message.value)) {
            renderer.event(event->event);
        } else if (const auto* response = std::get_if<CLIResponse>(&message.value)) {
            if (const CLIError* error = response->error())
                renderer.failure(error->code().rawValue, error->message());
            else
                renderer.success(*response->result());
            answered = true;
        }
    }
    console->clearProgressLine();
    requireTerminalSafe(out, "standard output is terminal-safe UTF-8");
    requireTerminalSafe(err, "standard error is terminal-safe UTF-8");
    if (parsed.json && answered) fuzz::require(!out.empty() && out.back() == '\n', "the JSON answer ends its line");
    return 0;
}
