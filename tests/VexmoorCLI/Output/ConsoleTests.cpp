/*
 * Tests that the console clears a progress line only while one is shown, and that JSON text sorts
 * keys, leaves slashes unescaped and picks compact or pretty layout.
 */
#include "VexmoorCLI/Console.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexmoor {
namespace {

struct CollectingConsole {
    std::string out;
    std::string err;
    // Text sent to the first sink is appended to out, and text sent to the second is appended to
    // err, so a test can compare each stream as a whole.
    Console console{true, [this](std::string_view text) { out += text; },
                    [this](std::string_view text) { err += text; }};
};

TEST(Console, ClearsAProgressLineOnlyWhenOneIsShown) {
    CollectingConsole c;
    c.console.clearProgressLine();
    EXPECT_EQ(c.err, "");

    c.console.writeErr("3 of 20 s");
    c.console.showsProgress = true;
    c.console.clearProgressLine();
    // Clearing writes a carriage return and an erase-to-end-of-line escape to the error stream,
    // then resets showsProgress, so the next clear writes nothing.
    EXPECT_EQ(c.err, "3 of 20 s\r\x1b[K");
    EXPECT_FALSE(c.console.showsProgress);
    c.console.clearProgressLine();
    EXPECT_EQ(c.err, "3 of 20 s\r\x1b[K");
    EXPECT_EQ(c.out, "");
}

TEST(JSONText, SortsKeysLeavesSlashesAndPicksTheFormatting) {
    const JSONValue value(JSONValue::Object{{"path", "a/b"}, {"count", 2}, {"list", JSONValue::Array{true, nullptr}}});
    EXPECT_EQ(JSONText::encode(value, JSONText::Formatting::compact), R"({"count":2,"list":[true,null],"path":"a/b"})");
    const std::string pretty = JSONText::encode(value, JSONText::Formatting::pretty);
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    EXPECT_NE(pretty.find(R"("path": "a/b")"), std::string::npos) << pretty;
    // Pretty output still sorts keys, so count appears before path.
    EXPECT_LT(pretty.find("count"), pretty.find("path"));
}

}  // namespace
}  // namespace vexmoor
