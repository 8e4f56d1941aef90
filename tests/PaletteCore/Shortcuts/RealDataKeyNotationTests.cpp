#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "ShortcutTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace vexmoor {
namespace {

// Decodes the XML entities of an attribute value; an unknown entity stays
// as written so that it shows up in a failure.
std::string decodeEntities(const std::string& text) {
    static const std::regex entity("&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);");
    std::string out;
    auto last = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), entity), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        const std::string name = (*it)[1];
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else {
            const bool hex = name[1] == 'x';
            unicode::appendScalar(out,
                                  static_cast<char32_t>(std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10)));
        }
        last = (*it)[0].second;
    }
    out.append(last, text.cend());
    return out;
}

// Every key binding of a key-command file: single <string name="Key"> values
// and the <item> values of <list name="Key">.
std::vector<std::string> keyValues(const std::string& xml) {
    static const std::regex single(R"re(<string\s+name="Key"\s+value="([^"]*)")re");
    static const std::regex list(R"re(<list\s+name="Key"[^>]*>([^]*?)</list>)re");
    static const std::regex item(R"re(<item\s+value="([^"]*)")re");
    std::vector<std::string> values;
    for (std::sregex_iterator it(xml.begin(), xml.end(), single), end; it != end; ++it)
        values.push_back(decodeEntities((*it)[1]));
    for (std::sregex_iterator it(xml.begin(), xml.end(), list), end; it != end; ++it) {
        const std::string body = (*it)[1];
        for (std::sregex_iterator jt(body.begin(), body.end(), item); jt != end; ++jt)
            values.push_back(decodeEntities((*jt)[1]));
    }
    return values;
}

TEST(RealDataKeyNotationTest, EveryKeyRoundTrips) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const std::filesystem::path files[] = {
        dir / "cubase/Cubase 12/Key Commands.xml",
        dir / "cubase/Cubase 14/Key Commands.xml",
        dir / "cubase/Cubase 14 earlier save/Key Commands.xml",
        dir / "cubase/presets/French-Azerty-Shortcuts.xml",
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto values = keyValues(test::readFile(file));
        EXPECT_GT(values.size(), 200u);
        for (const std::string& value : values) {
            const auto stroke = KeyStroke::fromCubaseNotation(value);
            ASSERT_TRUE(stroke) << value;
            EXPECT_EQ(stroke->cubaseNotation(), value);
            EXPECT_FALSE(ShortcutFormatter::display(*stroke).empty()) << value;
        }
    }
}

}  // namespace
}  // namespace vexmoor
