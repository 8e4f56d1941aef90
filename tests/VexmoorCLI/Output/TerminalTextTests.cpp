/*
 * Checks that terminal text has these replaced by U+FFFD: every control character except line feed
 * and tab, plus DEL, C1 controls and invalid UTF-8. Console applies this to the text it is given
 * but writes its own progress controls unchanged. JSON encoding escapes DEL and C1 but keeps other
 * non-ASCII text.
 */
#include "VexmoorCLI/Console.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexmoor {
namespace {

// U+FFFD in UTF-8, written once for each replaced control or bad byte.
const std::string replacement = "\xEF\xBF\xBD";

// The C1 range ends at U+009F, so U+00A0 survives; a truncated sequence at the end becomes one
// replacement.
TEST(TerminalSafeText, ReplacesEveryControlButLineFeedAndTab) {
    const struct {
        const char* name;
        std::string text;
        std::string safe;
    } rows[] = {
        {"plain and accented", "Bässe · Edit/Undo ⌘Z", "Bässe · Edit/Undo ⌘Z"},
        {"line feed and tab stay", "a\tb\nc", "a\tb\nc"},
        {"escape sequence", "x\x1b]0;owned\x07y", "x" + replacement + "]0;owned" + replacement + "y"},
        {"carriage return", "Track 1\rFAKE", "Track 1" + replacement + "FAKE"},
        {"delete", "a\x7f", "a" + replacement},
        {"C1 CSI", "a\xC2\x9B" "2J", "a" + replacement + "2J"},
        {"C1 bounds", "\xC2\x80\xC2\x9F\xC2\xA0", replacement + replacement + "\xC2\xA0"},
        {"NUL", std::string("a\0b", 3), "a" + replacement + "b"},
        {"invalid UTF-8", "a\xFF" "b\xC3", "a" + replacement + "b" + replacement},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(terminalSafeText(row.text), row.safe);
    }
}

struct TextCollectingConsole {
    std::string out;
    std::string err;
    Console console{true, [this](std::string_view text) { out += text; },
                    [this](std::string_view text) { err += text; }};
};

TEST(Console, WritesSafeTextButKeepsItsOwnLineControl) {
    TextCollectingConsole c;
    c.console.writeOut("Title \x1b[31mred\n");
    c.console.showProgress("3 of 20 s\r");
    c.console.writeErr("\x07");
    c.console.clearProgressLine();
    EXPECT_EQ(c.out, "Title " + replacement + "[31mred\n");
    // showProgress writes to standard error and keeps its own carriage return and erase-line, but
    // the carriage return inside the given text is replaced.
    EXPECT_EQ(c.err, "\r\x1b[K3 of 20 s" + replacement + replacement + "\r\x1b[K");
}

TEST(JSONText, WritesDeleteAndC1AsEscapesAndLeavesTheRest) {
    const JSONValue value(JSONValue::Object{{"title", "a\x1b\x7f\xC2\x9B" "b\xC2\xA0/ä"}});
    EXPECT_EQ(JSONText::encode(value, JSONText::Formatting::compact),
              "{\"title\":\"a\\u001b\\u007f\\u009bb\xC2\xA0/ä\"}");
    // Pretty output sorts keys, so b, given first, prints last.
    EXPECT_EQ(JSONText::encode(JSONValue::object({{"b", 1}, {"a", JSONValue::array({})}}), JSONText::Formatting::pretty),
              "{\n  \"a\": [],\n  \"b\": 1\n}");
}

}  // namespace
}  // namespace vexmoor
