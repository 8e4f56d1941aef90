/*
 * Tests CatalogError, a value built by named factories that holds one payload kind, for equality,
 * hashing, typed access and text form. Equality and hashing take every payload field into account.
 * kind and as give typed access, and description and what return the same escaped text.
 */
#include "PaletteCore/Catalog/CatalogError.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

TEST(CatalogErrorTest, EqualityTakesEveryPayloadValue) {
    const auto a = CatalogError::malformedXML("Key Commands.xml", 3, "no element found");
    EXPECT_EQ(a, CatalogError::malformedXML("Key Commands.xml", 3, "no element found"));
    EXPECT_NE(a, CatalogError::malformedXML("Key Commands.xml", 4, "no element found"));
    // Swapping two string fields gives a different error, so fields are compared by position.
    EXPECT_NE(CatalogError::unexpectedRoot("a", "b", "c"), CatalogError::unexpectedRoot("a", "c", "b"));
    EXPECT_NE(CatalogError::catalogTooLarge(1, 2), CatalogError::catalogTooLarge(2, 1));

    // The two equal malformedXML values collapse into one set element, which needs a hash
    // consistent with equality.
    std::unordered_set<CatalogError> set = {a, CatalogError::malformedXML("Key Commands.xml", 3, "no element found"),
                                            CatalogError::catalogTooLarge(8193, 8192)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(a.kind(), CatalogError::Kind::malformedXML);
    // as returns a payload pointer only for the matching kind and null for any other.
    ASSERT_NE(a.as<CatalogError::MalformedXML>(), nullptr);
    EXPECT_EQ(a.as<CatalogError::MalformedXML>()->line, 3);
    EXPECT_EQ(a.as<CatalogError::UnexpectedRoot>(), nullptr);
}

TEST(CatalogErrorTest, PlainTextualForm) {
    const std::vector<std::pair<CatalogError, std::string>> cases = {
        {CatalogError::catalogTooLarge(8193, 8192), "catalogTooLarge(needed: 8193, limit: 8192)"},
        {CatalogError::malformedXML("Key Commands.xml", 12, "not well-formed (invalid token)"),
         R"x(malformedXML(source: "Key Commands.xml", line: 12, reason: "not well-formed (invalid token)"))x"},
        {CatalogError::unexpectedRoot("Key Commands.xml", "KeyCommandsPreset", "KeyCommands"),
         R"x(unexpectedRoot(source: "Key Commands.xml", found: "KeyCommandsPreset", expected: "KeyCommands"))x"},
        // Quotes, backslashes and line breaks cannot break the form or the log line.
        {CatalogError::unexpectedRoot("a\"b", "c\\d", "e\nf"),
         R"x(unexpectedRoot(source: "a\"b", found: "c\\d", expected: "e\nf"))x"},
    };
    // what must return the same text as description, so the form also holds as an exception
    // message.
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), text);
        EXPECT_EQ(std::string(error.what()), text);
    }
}

}  // namespace
}  // namespace vexmoor
