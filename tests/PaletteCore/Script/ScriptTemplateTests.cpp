#include "PaletteCore/Script/ScriptGenerator.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace vexmoor {
namespace {

std::string shippedTemplateText() {
    return test::readFile(test::sourcePath("resources") / std::string(ScriptGenerator::templateFileName));
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

std::size_t linesStartingWith(const std::string& text, const std::string& prefix) {
    std::size_t count = 0;
    for (const auto& line : lines(text)) count += line.starts_with(prefix) ? 1 : 0;
    return count;
}

// The engine reads the installed script back by its lines: the template
// must not hold a line that the read-back would take for one of its own.
TEST(ScriptTemplateTest, GeneratedScriptReadsBack) {
    const std::vector<Command> commands = {Command{.id = 0, .key = {"Edit", "Undo"}},
                                           Command{.id = 3, .key = {"Project", "Select Track: Next"}}};
    const auto script =
        ScriptGenerator::generate(shippedTemplateText(), commands, {}, {0}, "0BADC0DE", AppVariant::release, {});

    EXPECT_EQ(linesStartingWith(script.text, "var PROTO = "), 1u);
    EXPECT_EQ(linesStartingWith(script.text, "var SCRIPT_REV = "), 1u);
    EXPECT_EQ(linesStartingWith(script.text, "var SCRIPT_REV = 3"), 1u);
    EXPECT_EQ(linesStartingWith(script.text, "\"hash\": \""), 1u);
    EXPECT_EQ(linesStartingWith(script.text, "\"hotHash\": \""), 1u);
    EXPECT_EQ(linesStartingWith(script.text, "\"slotViewers\": "), 1u);

    // The block runs from the first "{\n\"hash\": " to the first "\n]\n}"
    // after it, and opens on a line of its own.
    const auto begin = script.text.find("{\n\"hash\": ");
    ASSERT_NE(begin, std::string::npos);
    EXPECT_EQ(script.text[begin - 1], '\n');
    const auto end = script.text.find("\n]\n}", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(script.text.substr(begin, end + 4 - begin), script.configJSON);
    const auto config = nlohmann::json::parse(script.configJSON);
    EXPECT_EQ(config["commands"][3], nlohmann::json({"Project", "Select Track: Next"}));
}

// The host runs ES5; node would run newer code without complaint.
TEST(ScriptTemplateTest, TemplateIsES5) {
    const std::regex newer(R"((^|[^\w.])(let|const|class)\s|=>|`|\.\.\.)");
    std::size_t number = 0;
    for (auto line : lines(shippedTemplateText())) {
        ++number;
        const auto comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        EXPECT_FALSE(std::regex_search(line, newer)) << "line " << number << ": " << line;
    }
}

}  // namespace
}  // namespace vexmoor
