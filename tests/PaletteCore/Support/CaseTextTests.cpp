#include "PaletteCore/Support/CaseText.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(CaseTextTest, OneFormForEveryCase) {
    const std::optional<std::string> absent;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {CaseText("invalidJSON").str(), "invalidJSON"},
        {CaseText("slotOutOfRange").add(128).str(), "slotOutOfRange(128)"},
        {CaseText("commandIDOutOfRange").add(std::int64_t{-1}).str(), "commandIDOutOfRange(-1)"},
        {CaseText("invalidString").add("Bässe").str(), R"(invalidString("Bässe"))"},
        {CaseText("invalidMessage").add("type", absent).add("reason", std::string("no \"t\"")).str(),
         R"(invalidMessage(type: nil, reason: "no \"t\""))"},
        {CaseText("invalidMessage").add("type", std::optional<std::string>("hello")).add("reason", "x").str(),
         R"(invalidMessage(type: "hello", reason: "x"))"},
        {CaseText("pluginSet").raw("placement", CaseText("ifEmpty").add("slot", 3).str()).str(),
         "pluginSet(placement: ifEmpty(slot: 3))"},
        {CaseText("cancelTags").raw({}, "[9, 130]").str(), "cancelTags([9, 130])"},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(text, expected);
}

TEST(CaseTextTest, QuotedTextsStayOnOneLine) {
    EXPECT_EQ(quotedText("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(quotedText("line\nbreak\r\ttab"), R"("line\nbreak\r\ttab")");
    EXPECT_EQ(quotedText(std::string("nul\0bell\a del\x7F", 14)), R"("nul\u{0}bell\u{7} del\u{7F}")");
    EXPECT_EQ(quotedText("€ 😀"), "\"€ 😀\"");
}

}  // namespace
}  // namespace vexmoor
