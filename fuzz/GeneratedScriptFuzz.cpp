// Command names as Cubase's key-command file may hold them, any text,
// through the script generator and back through the reader of the installed
// script: every command reads back under its id and the header under its
// keys, whatever quotes, escapes or line breaks the names hold.
//
// Byte 0 holds the slot-viewer option and the gap between ids; the rest is
// lines of "<category>\t<name>".

#include "FuzzSupport.hpp"

#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Engine/InstalledScript.hpp"

#include <string>
#include <vector>

using namespace vexmoor;

namespace {

constexpr std::string_view templateText =
    "var PROTO = 2\n"
    "var SCRIPT_REV = 3\n"
    "\n"
    "var CONFIG =\n"
    "/*@CONFIG@*/null\n"
    "\n"
    "var VENDOR = 'Tesk'\n";

constexpr std::string_view catalogHash = "0a1b2c3d";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool slotViewers = data[0] & 1;
    // At most 256 commands 32 apart: ids stay below the catalog's limit.
    const std::int64_t gap = 1 + (data[0] >> 1) % 32;
    // The catalog reader hands over valid UTF-8.
    const std::string text = unicode::validUTF8(fuzz::text(data + 1, size - 1));

    std::vector<Command> commands;
    CommandIdMap expected;
    std::size_t at = 0;
    while (at < text.size() && commands.size() < 256) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const std::int64_t id = std::int64_t(commands.size()) * gap;
        CommandKey key{std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))};
        expected.emplace(id, key);
        commands.push_back(Command::make(id, std::move(key), "", {}));
    }

    const auto script = ScriptGenerator::generate(templateText, commands, {}, {}, catalogHash, AppVariant::release,
                                                  {.slotViewers = slotViewers});
    const InstalledScript header = InstalledScript::fromText(script.text);
    fuzz::require(header == InstalledScript{.hash = std::string(catalogHash),
                                            .hotHash = script.hotFingerprint,
                                            .scriptRev = 3,
                                            .slotViewers = slotViewers},
                  "the script's header reads back");
    // An empty catalog's block has no closing line to find; the engine
    // never writes one.
    if (commands.empty()) return 0;
    const auto table = InstalledScript::commandsInText(script.text);
    fuzz::require(table.has_value(), "the script's command table reads");
    fuzz::require(*table == expected, "every command reads back under its id");
    return 0;
}
