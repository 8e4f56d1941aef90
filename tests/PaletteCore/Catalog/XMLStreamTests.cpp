#include "PaletteCore/Catalog/XMLStream.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace vexmoor {
namespace {

// Writes every event as one line, so a test states the whole stream.
class Recorder final : public XMLStreamHandler {
public:
    std::vector<std::string> events;
    std::vector<std::map<std::string, std::string>> attributes;
    std::vector<XMLPath> startPaths;

    void didStart(std::string_view element, const XMLAttributes& attrs, const XMLPath& path) override {
        events.push_back("start " + std::string(element) + " " + describe(path));
        std::map<std::string, std::string> map;
        for (auto [name, value] : attrs) map.emplace(name, value);
        attributes.push_back(std::move(map));
        startPaths.push_back(path);
    }
    void didEnd(std::string_view element, std::string_view text, const XMLPath& path) override {
        events.push_back("end " + std::string(element) + " [" + std::string(text) + "] " + describe(path));
    }

private:
    static std::string describe(const XMLPath& path) {
        std::string out;
        for (const auto& f : path) out += "/" + f.element + (f.name ? "@" + *f.name : "");
        return out;
    }
};

CatalogError parseError(std::string_view xml, std::string_view root, Recorder& recorder) {
    try {
        XMLStream::parse(xml, "test.xml", root, recorder);
    } catch (const CatalogError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return CatalogError::catalogTooLarge(0, 0);
}

TEST(XMLStreamTest, DeliversStartsEndsAndTexts) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"text is untrimmed; the root gets only what follows its last child",
         "<r><c>  a  </c></r>",
         {"start r /r", "start c /r/c", "end c [  a  ] /r/c", "end r [] /r"}},
        {"text before a child is dropped",
         "<r>first<e/>second</r>",
         {"start r /r", "start e /r/e", "end e [] /r/e", "end r [second] /r"}},
        {"entities decode, even when delivered in pieces",
         "<r>a&amp;b&#x20AC;&lt;</r>",
         {"start r /r", "end r [a&b\u20ac<] /r"}},
        {"CDATA, comments and processing instructions add nothing",
         "<r>a<![CDATA[hidden]]><!-- note --><?pi x?>b</r>",
         {"start r /r", "end r [ab] /r"}},
        {"prefixed names keep their prefix",
         "<r xmlns:x=\"urn:x\"><x:e name=\"n\"/></r>",
         {"start r /r", "start x:e /r/x:e@n", "end x:e [] /r/x:e@n", "end r [] /r"}},
        {"CR-only line ends arrive as line feeds", "<r>a\rb</r>", {"start r /r", "end r [a\nb] /r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        XMLStream::parse(c.xml, "test.xml", "r", recorder);
        EXPECT_EQ(recorder.events, c.events);
    }
}

TEST(XMLStreamTest, PathCarriesNameAttributesAndTheFullAttributeMap) {
    Recorder recorder;
    XMLStream::parse(R"(<r><list name="Commands" type="list"><item name="Undo" value="Z"/></list></r>)", "test.xml",
                     "r", recorder);
    ASSERT_EQ(recorder.startPaths.size(), 3u);
    const XMLPath& path = recorder.startPaths[2];
    EXPECT_EQ(path, (XMLPath{{"r", std::nullopt}, {"list", "Commands"}, {"item", "Undo"}}));
    EXPECT_EQ(recorder.attributes[2], (std::map<std::string, std::string>{{"name", "Undo"}, {"value", "Z"}}));

    EXPECT_TRUE(frameIs(path, 2, "list", "Commands"));
    EXPECT_TRUE(frameIs(path, 1, "r"));
    EXPECT_FALSE(frameIs(path, 1, "r", ""));  // no name is not an empty name
    EXPECT_FALSE(frameIs(path, 2, "list", "commands"));
    EXPECT_FALSE(frameIs(path, 0, "r"));
    EXPECT_FALSE(frameIs(path, 4, "item"));
}

TEST(XMLStreamTest, WrongRootFailsBeforeAnyEvent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<plugin><x/></plugin>", "plugin"},
        {"<keycommands/>", "keycommands"},  // exact comparison
        // The root is judged before the broken rest is read.
        {"<plugin>&agrave;", "plugin"},
    };
    for (const auto& [xml, found] : cases) {
        SCOPED_TRACE(xml);
        Recorder recorder;
        const std::string root = found == "plugin" ? "plugins" : "KeyCommands";
        EXPECT_EQ(parseError(xml, root, recorder).description(),
                  CatalogError::unexpectedRoot("test.xml", found, root).description());
        EXPECT_TRUE(recorder.events.empty());
    }
}

TEST(XMLStreamTest, MalformedInputGivesLineAndReason) {
    struct Case {
        const char* name;
        std::string xml;
        std::int64_t line;
        std::string reason;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"empty input", "", 1, "no element found", {}},
        {"not XML", "Command+Z", 1, "syntax error", {}},
        {"truncated after CR-only lines",
         "<r>\r<a/>\r<b>",
         3,
         "no element found",
         {"start r /r", "start a /r/a", "end a [] /r/a", "start b /r/b"}},
        {"garbage after a good beginning",
         "<r><a>x</a>\n<<</r>",
         2,
         "not well-formed (invalid token)",
         {"start r /r", "start a /r/a", "end a [x] /r/a"}},
        {"undefined entity", "<r>\r\n&agrave;</r>", 2, "undefined entity", {"start r /r"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        EXPECT_EQ(parseError(c.xml, "r", recorder).description(),
                  CatalogError::malformedXML("test.xml", c.line, c.reason).description());
        EXPECT_EQ(recorder.events, c.events);
    }
}

// Cubase's files are outside input: nothing they name outside themselves
// may be read.
TEST(XMLStreamTest, NeverLoadsExternalEntitiesOrDTDs) {
    test::TempDir dir;
    test::writeFile(dir / "secret.txt", "SECRET");
    test::writeFile(dir / "defs.dtd", "<!ENTITY leak \"LEAKED\">");
    const std::string base = "file://" + dir.path().string();
    const std::vector<std::string> documents = {
        "<!DOCTYPE r [<!ENTITY ext SYSTEM \"" + base + "/secret.txt\">]><r>[&ext;]</r>",
        "<!DOCTYPE r SYSTEM \"" + base + "/defs.dtd\"><r>[&leak;]</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + base + "/defs.dtd\"> %p;]><r>[&leak;]</r>",
    };
    for (const auto& xml : documents) {
        SCOPED_TRACE(xml);
        Recorder recorder;
        try {
            XMLStream::parse(xml, "test.xml", "r", recorder);
        } catch (const CatalogError&) {
            // Refusing the document is as good as skipping the entity.
        }
        for (const auto& e : recorder.events) {
            EXPECT_EQ(e.find("SECRET"), std::string::npos) << e;
            EXPECT_EQ(e.find("LEAKED"), std::string::npos) << e;
        }
    }
}

TEST(XMLStreamTest, EntityExpansionBombIsRefused) {
    std::string xml = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
    for (int i = 1; i < 12; ++i)
        xml += "<!ENTITY a" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int j = 0; j < 10; ++j) refs += "&a" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    xml += "]><r>&a11;</r>";
    Recorder recorder;
    EXPECT_EQ(parseError(xml, "r", recorder).kind(), CatalogError::Kind::malformedXML);
}

TEST(XMLStreamTest, AFailingHandlerStopsTheParseAndReachesTheCaller) {
    class Throwing final : public XMLStreamHandler {
    public:
        int starts = 0;
        void didStart(std::string_view, const XMLAttributes&, const XMLPath&) override {
            if (++starts == 2) throw std::runtime_error("handler failed");
        }
        void didEnd(std::string_view, std::string_view, const XMLPath&) override {}
    } handler;
    EXPECT_THROW(XMLStream::parse("<r><a/><b/><c/></r>", "test.xml", "r", handler), std::runtime_error);
    EXPECT_EQ(handler.starts, 2);
}

}  // namespace
}  // namespace vexmoor
