/*
 * Tests CommandManifest, which records a command id map together with proto, scriptRev, bankSize,
 * product, version and creation time, and stores the map's fingerprint as hash. encoded writes
 * sorted compact JSON with commands as an object from id to Category/Name and a UTC date to the
 * second. decode reads this back, splitting each value at its first slash and keeping the stored
 * hash without recomputing it. resolve and key look commands up by key and by id.
 */
#include "PaletteCore/Catalog/CommandManifest.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono;

// 2025-01-31T09:05:00Z
const Date manifestDate = sys_days{2025y / January / 31} + 9h + 5min;

// The numbers 2, 3 and 128 are proto, scriptRev and bankSize, as the encoded file shows.
CommandManifest manifest(CommandIdMap commands, Date createdAt = manifestDate) {
    return CommandManifest::make(std::move(commands), 2, 3, 128, CubaseProduct::cubase, "14.0.10", createdAt);
}

// A manifest file with `commands` as the "commands" member.
std::string manifestFile(const std::string& commands, const std::string& createdAt = "\"2025-01-31T09:05:00Z\"",
                         const std::string& schema = "1") {
    // The Nuendo product, version 14 and a hash that does not belong to the commands show that
    // decode takes these values as written.
    return R"({"bankSize":128,"commands":)" + commands + R"(,"createdAt":)" + createdAt +
           R"(,"cubaseVersion":"14","hash":"135824cf","product":"Nuendo","proto":2,"schema":)" + schema +
           R"(,"scriptRev":3})";
}

// Returns the decoding error's description, or "no error" when decode succeeds.
std::string manifestDecodingError(const std::string& data) {
    try {
        CommandManifest::decode(data);
    } catch (const DecodingError& e) {
        return e.description();
    }
    return "no error";
}

TEST(CommandManifestTest, WritesTheFileByteForByte) {
    const auto m =
        manifest({{12, {"Edit", "Open/Close Editor"}}, {3, {"Transport", "Start"}}}, manifestDate + milliseconds(999));
    // Id keys sort as text, so 12 comes before 3, and the 999 milliseconds are dropped from the
    // date.
    EXPECT_EQ(m.encoded(), R"({"bankSize":128,"commands":{"12":"Edit\/Open\/Close Editor","3":"Transport\/Start"},)"
                           R"("createdAt":"2025-01-31T09:05:00Z","cubaseVersion":"14.0.10","hash":")" +
                               CatalogFingerprint::make(m.commands) +
                               R"(","product":"Cubase","proto":2,"schema":1,"scriptRev":3})");
}

TEST(CommandManifestTest, RoundTripsWithTheCreationSecondFloored) {
    const auto m = manifest({{0, {"Edit", "Undo"}}, {7, {"Zoom", "Zoom In"}}}, manifestDate + milliseconds(400));
    EXPECT_EQ(m.createdAt, manifestDate);
    EXPECT_EQ(CommandManifest::decode(m.encoded()), m);
    // Whole seconds still make two manifests differ.
    EXPECT_NE(manifest({}, manifestDate + 1s), manifest({}, manifestDate));
}

TEST(CommandManifestTest, EmptyMapHasTheEmptyFingerprint) {
    const auto m = manifest({});
    EXPECT_EQ(m.hash, "811c9dc5");
    EXPECT_NE(m.encoded().find(R"("commands":{})"), std::string::npos);
}

TEST(CommandManifestTest, ACommandUnderTwoIdsResolvesToTheSmaller) {
    const CommandKey undo{"Edit", "Undo"};
    // Both the built and the decoded manifest must resolve Undo to 3 even though 7 is listed
    // first, while key finds Undo under either id.
    for (const auto& m : {manifest({{7, undo}, {3, undo}}),
                          CommandManifest::decode(manifestFile(R"({"7":"Edit/Undo","3":"Edit/Undo"})"))}) {
        EXPECT_EQ(m.resolve(undo), 3);
        ASSERT_NE(m.key(7), nullptr);
        EXPECT_EQ(*m.key(7), undo);
        EXPECT_EQ(*m.key(3), undo);
        EXPECT_EQ(m.key(4), nullptr);
        EXPECT_EQ(m.resolve({"Edit", "Redo"}), std::nullopt);
    }
}

TEST(CommandManifestTest, ReadsCommandsAtTheirFirstSlash) {
    // The ids 05, +6 and -0 read as 5, 6 and 0; only the first slash splits, so later slashes stay
    // in the name, and a name may be empty.
    const auto m = CommandManifest::decode(
        manifestFile(R"({"05":"Edit\/Open\/Close Editor","+6":"Tool/Box/","-0":"Edit/","7":"Edit/Undo"})",
                     "\"2025-01-31T09:05:00Z\"", "2"));
    EXPECT_EQ(
        m.commands,
        (CommandIdMap{
            {0, {"Edit", ""}}, {5, {"Edit", "Open/Close Editor"}}, {6, {"Tool", "Box/"}}, {7, {"Edit", "Undo"}}}));
    EXPECT_EQ(m.schema, 2);
    EXPECT_EQ(m.product, CubaseProduct::nuendo);
    EXPECT_EQ(m.hash, "135824cf");  // as stored, not recomputed
    EXPECT_EQ(m.createdAt, manifestDate);
}

TEST(CommandManifestTest, RefusesWhatTheFormatRefuses) {
    struct Row {
        const char* name;
        std::string data, expected;
    };
    // An id must be a non-negative number that fits in signed 64 bits, a value must have text
    // before its first slash, and a date must be ISO 8601 in whole seconds ending in Z.
    const Row rows[] = {
        {"value starting with a slash", manifestFile(R"({"12":"/Edit"})"), "Invalid command 12: /Edit"},
        {"value without a slash", manifestFile(R"({"1":"Undo","12":"Edit"})"), "Invalid command 1: Undo"},
        {"negative id", manifestFile(R"({"-3":"Edit/Undo"})"), "Invalid command -3: Edit/Undo"},
        {"id that is not a number", manifestFile(R"({"x1":"Edit/Undo"})"), "Invalid command x1: Edit/Undo"},
        {"empty id", manifestFile(R"({"":"Edit/Undo"})"), "Invalid command : Edit/Undo"},
        {"id beyond 64 bits", manifestFile(R"({"9223372036854775808":"Edit/Undo"})"),
         "Invalid command 9223372036854775808: Edit/Undo"},
        {"value that is not a string", manifestFile(R"({"1":5})"),
         "Expected to decode String but found number instead."},
        {"date in another style", manifestFile("{}", "\"2025-01-31 09:05:00\""),
         "Invalid ISO 8601 date 2025-01-31 09:05:00"},
        {"date with a fraction", manifestFile("{}", "\"2025-01-31T09:05:00.5Z\""),
         "Invalid ISO 8601 date 2025-01-31T09:05:00.5Z"},
        {"empty date", manifestFile("{}", "\"\""), "Invalid ISO 8601 date "},
        {"no date",
         R"({"bankSize":128,"commands":{},"cubaseVersion":"14","hash":"811c9dc5","product":"Cubase","proto":2,"schema":1,"scriptRev":3})",
         "No value associated with key \"createdAt\"."},
        {"unknown product",
         R"({"bankSize":128,"commands":{},"createdAt":"2025-01-31T09:05:00Z","cubaseVersion":"14","hash":"811c9dc5","product":"Wavelab","proto":2,"schema":1,"scriptRev":3})",
         "Cannot initialize CubaseProduct from invalid String value Wavelab"},
        {"not JSON", "{", "The given data was not valid JSON."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(manifestDecodingError(row.data), row.expected);
    }
}

TEST(CommandManifestTest, DatesAreUTCWhateverTheTimeZone) {
    // A time zone far from UTC would shift the written date if encoding used local time; TZ is
    // removed and tzset is called again afterwards.
    setenv("TZ", "Pacific/Auckland", 1);
    tzset();
    const auto text = manifest({}).encoded();
    unsetenv("TZ");
    tzset();
    EXPECT_NE(text.find(R"("createdAt":"2025-01-31T09:05:00Z")"), std::string::npos);
}

}  // namespace
}  // namespace vexmoor
