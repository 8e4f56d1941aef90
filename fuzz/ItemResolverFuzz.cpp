// What a command-line user may type for an item, any bytes, against a small
// catalog with duplicates, aliases, hidden commands, plug-ins and macros.
// The resolver answers with one item or refuses with a CLIError; nothing
// else may escape, and with `commandsOnly` the answer is a key command.
//
// Byte 0 chooses `best` and `commandsOnly`; the rest is the typed text.

#include "FuzzSupport.hpp"

#include "PaletteServices/CLIHandlers/CLIItemResolver.hpp"
#include "PaletteServices/CLIHandlers/CLIHandlersFixture.hpp"

#include <set>

using namespace vexmoor;

namespace {

const CLIItemResolver& resolver() {
    static const test::CLIFixture fixture;
    static const CLIItemResolver resolver{.catalog = fixture.catalog,
                                          .index = fixture.index,
                                          .macros = fixture.macros,
                                          .rankingContext = RankingContext::unknown(),
                                          .learning = std::make_shared<const LearningModel>(),
                                          .favorites = {},
                                          .now = *dateFromSecondsSince1970(1718000000)};
    return resolver;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool best = data[0] & 1;
    const bool commandsOnly = data[0] & 2;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    const CLIItemResolver& r = resolver();

    try {
        const CLIResolvedItem item = r.resolve(text, best, commandsOnly);
        if (commandsOnly) fuzz::require(item.ref.kind() == ItemRef::Kind::command, "commands only gives a command");
        (void)r.describe(item);
    } catch (const CLIError& error) {
        fuzz::require(!error.message().empty(), "a refusal says why");
    }
    try {
        (void)r.resolveCommand(text, best);
    } catch (const CLIError&) {
    }
    try {
        const auto plugin = r.resolvePlugin(text);
        fuzz::require(plugin.uid.size() == 32, "a plug-in uid has 32 digits");
        for (char c : plugin.uid) fuzz::require(isHexDigit(c), "a plug-in uid is upper-case hexadecimal");
    } catch (const CLIError&) {
    }
    try {
        (void)r.resolveMacro(text);
    } catch (const CLIError&) {
    }
    std::set<std::string> seen;
    for (const CLIResolvedItem& item : r.exactMatches(text))
        fuzz::require(seen.insert(item.ref.storageKey()).second, "an exact match is listed once");
    return 0;
}
