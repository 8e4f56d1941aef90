// One reply of the script as JSON text, any bytes, as a writer on the app's
// MIDI port could send it. A reply that decodes is written back as the
// diagnostics' JSON; that text must be JSON and must decode to the same
// message, so what the tool shows is what came in.

#include "FuzzSupport.hpp"

#include "PaletteCore/Protocol/ScriptMessage.hpp"
#include "PaletteCore/Protocol/ScriptMessageError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteServices/CLIHandlers/ScriptMessageJSON.hpp"

#include <optional>
#include <string>

using namespace vexmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<ScriptMessage> message;
    try {
        message = ScriptMessage::decode(fuzz::text(data, size));
    } catch (const ScriptMessageError& error) {
        fuzz::require(!error.description().empty(), "a refused reply says why");
        return 0;
    }
    (void)message->tag();
    const std::string written = encodeJSONText(ScriptMessageJSON::value(*message));
    std::optional<ScriptMessage> back;
    try {
        back = ScriptMessage::decode(written);
    } catch (const ScriptMessageError&) {
        fuzz::require(false, "a reply written back decodes");
    }
    fuzz::require(*back == *message, "a reply written back decodes as itself");
    return 0;
}
