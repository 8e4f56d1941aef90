/*
 * Tests CLILineFramer, which cuts pushed byte chunks into lines and encodes or decodes one JSON
 * value per line. push() keeps an unfinished tail between calls and returns each finished,
 * non-empty line with one trailing CR removed. It throws CLIFramingError once a line outgrows the
 * limit. takeUnfinishedLine() releases the tail when the stream ends. encodeLine() and
 * decodeLine() apply the same limit and JSON rules to single values.
 */
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/Model/JSONValue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Uses the framer's default maximum line length, so the tests follow that constant if it changes.
constexpr std::size_t limit = CLILineFramer::maxLineLength;

// One framing scenario: the chunks pushed in order, every line they produce, and whether the final
// push must throw.
struct FramingCase {
    const char* name;
    std::vector<std::string> pushes;
    std::vector<std::string> lines;  // everything the pushes returned, in order
    bool throws = false;             // the last push throws
};

TEST(CLILineFramerTest, CutsLines) {
    const std::string full(limit, 'x');
    // The cases show that the limit counts line content only: a full line of limit bytes plus a CR
    // LF is accepted. One trailing CR beyond the limit is held back, because a LF may still
    // follow. A second CR, or any other byte, pushes the buffer over the limit and throws, even
    // before a line feed arrives.
    const std::vector<FramingCase> cases = {
        {"CR LF", {"a\r\n"}, {"a"}},
        {"only one CR is removed", {"a\r\r\n"}, {"a\r"}},
        {"CR LF alone is an empty line", {"\r\n"}, {}},
        {"two line feeds", {"\n\n"}, {}},
        {"CR in one push, LF in the next", {"a\r", "\n"}, {"a"}},
        {"a line over many pushes", {"ab", "c", "", "d\n"}, {"abcd"}},
        {"two lines in one push", {"one\ntwo\nthr", "ee\n"}, {"one", "two", "three"}},
        {"a bare CR inside a line stays", {"a\rb\n"}, {"a\rb"}},
        {"exactly the limit", {full + "\n"}, {full}},
        {"exactly the limit, with CR LF", {full + "\r\n"}, {full}},
        {"the limit and a CR, LF still to come", {full + "\r", "\n"}, {full}},
        {"one byte over the limit", {full + "x\n"}, {}, true},
        {"over the limit before its line feed", {full + "x"}, {}, true},
        {"over the limit across pushes", {full, "x"}, {}, true},
        {"the limit and two CRs", {full + "\r\r"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLILineFramer framer;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < c.pushes.size(); ++i) {
            const bool last = i + 1 == c.pushes.size();
            // When the last push is expected to throw, the lines returned by earlier pushes are
            // still compared afterwards.
            if (last && c.throws) {
                EXPECT_THROW(framer.push(c.pushes[i]), CLIFramingError);
                break;
            }
            for (auto& line : framer.push(c.pushes[i])) lines.push_back(std::move(line));
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Finished lines are handed back at once; only the unfinished part stays buffered.
TEST(CLILineFramerTest, KeepsOnlyTheUnfinishedLine) {
    CLILineFramer framer;
    EXPECT_EQ(framer.push("done\npart"), std::vector<std::string>{"done"});
    // Only the 4 bytes of "part" remain after "done" and its line feed are returned.
    EXPECT_EQ(framer.bufferedByteCount(), 4u);
    EXPECT_EQ(framer.push("ial\n"), std::vector<std::string>{"partial"});
    EXPECT_EQ(framer.bufferedByteCount(), 0u);
}

// A client that ends its output after its last request may leave out the
// last line feed.
TEST(CLILineFramerTest, TheEndOfTheStreamEndsTheUnfinishedLine) {
    // Each case pushes one chunk and then ends the stream. The leftover loses one trailing CR, and
    // an empty leftover yields nothing.
    const struct {
        const char* name;
        std::string pushed;
        std::optional<std::string> last;
    } cases[] = {
        {"a line without its line feed", "done\n{\"id\":1}", "{\"id\":1}"},
        {"its carriage return is dropped", "{\"id\":1}\r", "{\"id\":1}"},
        {"only one carriage return", "a\r\r", "a\r"},
        {"every line finished", "done\n", std::nullopt},
        {"a carriage return alone", "done\n\r", std::nullopt},
        {"nothing at all", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLILineFramer framer;
        framer.push(c.pushed);
        // Taking the line also clears the buffer, so a second call returns nothing.
        EXPECT_EQ(framer.takeUnfinishedLine(), c.last);
        EXPECT_EQ(framer.bufferedByteCount(), 0u);
        EXPECT_EQ(framer.takeUnfinishedLine(), std::nullopt) << "taken once";
    }
}

TEST(CLILineFramerTest, ReportsTheLimitItRefused) {
    // A small custom limit of 4 makes the boundary easy to reach. Four bytes pass, and the fifth
    // byte throws before any line feed is seen.
    CLILineFramer framer(4);
    EXPECT_EQ(framer.push("abcd\n"), std::vector<std::string>{"abcd"});
    try {
        framer.push("abcde");
        FAIL() << "no error";
    } catch (const CLIFramingError& error) {
        EXPECT_EQ(error.limit(), 4);
        // The error's text names the refused limit in a fixed format.
        EXPECT_STREQ(error.what(), "lineTooLong(limit: 4)");
    }
}

TEST(CLILineFramerTest, EncodesOneLineUpToTheLimit) {
    // A JSON string of n characters takes n + 2 bytes.
    const JSONValue fits(std::string(limit - 2, 'a'));
    // The encoded size counts the quotes. A string of limit minus 2 characters encodes to exactly
    // limit bytes, and the line feed makes limit plus 1.
    const std::string line = CLILineFramer::encodeLine(fits);
    EXPECT_EQ(line.size(), limit + 1);
    EXPECT_EQ(line.back(), '\n');

    const JSONValue over(std::string(limit - 1, 'a'));
    // One more character makes the JSON limit plus 1 bytes, which the default limit refuses.
    // Passing a larger limit lets the same value through.
    EXPECT_THROW(CLILineFramer::encodeLine(over), CLIFramingError);
    EXPECT_EQ(CLILineFramer::encodeLine(over, limit + 1).size(), limit + 2);
}

TEST(CLILineFramerTest, EncodedLines) {
    const auto object = JSONValue::object({{"path", "a/b"}, {"b", 1}, {"a", JSONValue::array({true, nullptr})}});
    // Object keys are written in sorted order, and the slash in "a/b" is not escaped.
    EXPECT_EQ(CLILineFramer::encodeLine(object), "{\"a\":[true,null],\"b\":1,\"path\":\"a/b\"}\n");
    // A Cubase name with broken UTF-8 is shown with a replacement character,
    // never turned into a failure.
    EXPECT_EQ(CLILineFramer::encodeLine(JSONValue("Bass\xff")), "\"Bass\xEF\xBF\xBD\"\n");
    EXPECT_EQ(CLILineFramer::encodeLine(JSONValue("line\nfeed")), "\"line\\nfeed\"\n");
    // Non-finite numbers cannot be written as JSON. They raise EncodingError, not a framing error,
    // even when nested inside an object.
    EXPECT_THROW(CLILineFramer::encodeLine(JSONValue::object({{"x", std::nan("")}})), EncodingError);
    EXPECT_THROW(CLILineFramer::encodeLine(JSONValue(INFINITY)), EncodingError);
}

TEST(CLILineFramerTest, DecodesThroughTheDepthCappedParser) {
    EXPECT_EQ(CLILineFramer::decodeLine<JSONValue>("{\"a\":[1]}"), JSONValue::object({{"a", JSONValue::array({1})}}));
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 100000 nested arrays must be refused by the depth cap with DecodingError instead of
    // recursing that deep.
    EXPECT_THROW(CLILineFramer::decodeLine<JSONValue>(deep), DecodingError);
    // Unlike encodeLine, decoding rejects invalid UTF-8 instead of replacing it.
    EXPECT_THROW(CLILineFramer::decodeLine<JSONValue>("\"\xff\""), DecodingError);
    // A line must hold exactly one JSON value; a second value after the first is an error.
    EXPECT_THROW(CLILineFramer::decodeLine<JSONValue>("{} {}"), DecodingError);
}

}  // namespace
}  // namespace vexmoor
