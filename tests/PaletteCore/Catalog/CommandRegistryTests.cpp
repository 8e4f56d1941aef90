/*
 * Tests CommandRegistry, which gives each command key a lasting id below idLimit, records when the
 * key was first and last seen and whether it is active or missing, and keeps macro steps.
 * reconcile takes the current keys, macros and a time, hands out new ids from nextId and stamps
 * the dates. encoded and decode convert to and from sorted compact JSON, with entries kept sorted
 * by id and an index from key to position. activeCommands and fingerprint cover active entries
 * only.
 */
#include "PaletteCore/Catalog/CommandRegistry.hpp"

#include "PaletteCore/Catalog/CatalogError.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace std::chrono;
using Status = CommandRegistry::Status;

// A fixed time with minutes set, so the written dates are predictable.
const Date registryDate = sys_days{2025y / January / 31} + 9h + 5min;

const CommandKey undo{"Edit", "Undo"};
const CommandKey redo{"Edit", "Redo"};

// One entry object of a registry file, with fixed dates; `extra` goes inside it.
std::string entry(std::int64_t id, const std::string& category, const std::string& name,
                  const std::string& status = "active", const std::string& extra = "") {
    // The dates are fixed text, so only id, category, name, status and any extra members vary.
    return R"({"category":")" + category + R"(","firstSeen":"2025-01-31T09:05:00Z","id":)" + std::to_string(id) +
           R"(,"lastSeen":"2025-02-01T10:00:00Z","name":")" + name + R"(","status":")" + status + "\"" + extra + "}";
}

// A registry file of these entry objects.
std::string registryFile(const std::vector<std::string>& entries, std::int64_t nextId,
                         const std::string& product = "Cubase") {
    std::string list;
    // Joins the entry objects with commas and no spaces.
    for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"entries":[)" + list + R"(],"nextId":)" + std::to_string(nextId) + R"(,"product":")" + product +
           R"(","schema":1})";
}

std::string registryDecodingError(const std::string& data) {
    try {
        CommandRegistry::decode(data);
    } catch (const DecodingError& e) {
        return e.description();
    }
    return "no error";
}

TEST(CommandRegistryTest, NewRegistryIsEmptyAndReadsBack) {
    const CommandRegistry registry(CubaseProduct::nuendo);
    EXPECT_EQ(registry.schema(), 1);
    EXPECT_EQ(registry.nextId(), 0);
    EXPECT_TRUE(registry.entries().empty());
    EXPECT_TRUE(registry.activeCommands().empty());
    EXPECT_EQ(registry.fingerprint(), "811c9dc5");
    EXPECT_EQ(registry.encoded(), R"({"entries":[],"nextId":0,"product":"Nuendo","schema":1})");
    EXPECT_EQ(CommandRegistry::decode(registry.encoded()), registry);
}

TEST(CommandRegistryTest, WritesTheFileByteForByte) {
    CommandRegistry registry(CubaseProduct::cubase);
    const CubaseMacro macro{.name = "Tidy", .steps = {undo}};
    // The keys get ids 0, 1 and 2 in the given order and nextId becomes 3; the 750 milliseconds
    // are dropped when dates are written, and the macro entry stores its steps.
    registry.reconcile({undo, {"Edit", "Open/Close Editor"}, macro.commandKey()}, {macro},
                       registryDate + milliseconds(750));
    const std::string bytes = registry.encoded();
    EXPECT_EQ(
        bytes,
        R"({"entries":[)"
        R"({"category":"Edit","firstSeen":"2025-01-31T09:05:00Z","id":0,"lastSeen":"2025-01-31T09:05:00Z","name":"Undo","status":"active"},)"
        R"({"category":"Edit","firstSeen":"2025-01-31T09:05:00Z","id":1,"lastSeen":"2025-01-31T09:05:00Z","name":"Open\/Close Editor","status":"active"},)"
        R"({"category":"Macro","firstSeen":"2025-01-31T09:05:00Z","id":2,"lastSeen":"2025-01-31T09:05:00Z","name":"Tidy","status":"active","steps":[{"category":"Edit","name":"Undo"}]}],)"
        R"("nextId":3,"product":"Cubase","schema":1})");
    const auto read = CommandRegistry::decode(bytes);
    EXPECT_EQ(read, registry);
    EXPECT_EQ(read.entry({"Edit", "Open/Close Editor"})->id, 1);
    // Re-encoding what was decoded must give the same bytes.
    EXPECT_EQ(read.encoded(), bytes);
}

// A reconciliation writes back the dates it read; none may come back as
// another year.
TEST(CommandRegistryTest, FarDatesReadBackByteForByte) {
    // Year 1 and year 9999 test date conversion at both ends of the four-digit range.
    const std::string bytes = registryFile(
        {R"({"category":"Edit","firstSeen":"0001-01-01T00:00:00Z","id":0,"lastSeen":"9999-12-31T23:59:59Z","name":"Undo","status":"active"})"},
        1);
    auto registry = CommandRegistry::decode(bytes);
    EXPECT_EQ(registry.encoded(), bytes);
    // Undo is seen again, so lastSeen may change, but firstSeen must still read year 1.
    registry.reconcile({undo}, {}, registryDate);
    EXPECT_NE(registry.encoded().find(R"("firstSeen":"0001-01-01T00:00:00Z")"), std::string::npos);
}

TEST(CommandRegistryTest, MissingKeysKeepTheirIdButHaveNoActiveId) {
    const auto registry =
        CommandRegistry::decode(registryFile({entry(0, "Edit", "Undo", "missing"), entry(1, "Edit", "Redo")}, 2));
    EXPECT_EQ(registry.activeId(undo), std::nullopt);
    EXPECT_EQ(registry.id(undo), 0);
    ASSERT_NE(registry.entry(undo), nullptr);
    EXPECT_EQ(registry.entry(undo)->status, Status::missing);
    EXPECT_EQ(registry.activeId(redo), 1);
    // A key that was never recorded has neither an id nor an entry.
    EXPECT_EQ(registry.id({"Edit", "Cut"}), std::nullopt);
    EXPECT_EQ(registry.entry({"Edit", "Cut"}), nullptr);
    EXPECT_EQ(registry.activeCommands(), (CommandIdMap{{1, redo}}));
    EXPECT_EQ(registry.fingerprint(), CatalogFingerprint::make({{1, redo}}));
}

TEST(CommandRegistryTest, RefusesWhatTheFormatRefuses) {
    struct Row {
        const char* name;
        std::string data, expected;
    };
    // Duplicates are detected before the id checks, as the row with id 5 twice and nextId 1 shows.
    // nextId may be 0 through 8192 inclusive, and an entry id of -1 fails the same check as an id
    // at or above nextId.
    const Row rows[] = {
        {"id not below nextId", registryFile({entry(0, "Edit", "Undo"), entry(1, "Edit", "Redo")}, 1),
         "nextId 1 is not above every id"},
        {"negative id", registryFile({entry(-1, "Edit", "Undo")}, 2), "nextId 2 is not above every id"},
        // Either would hand out ids that no file or script can hold.
        {"negative nextId", registryFile({}, -5), "nextId -5 lies outside 0...8192"},
        {"nextId past the id limit", registryFile({}, 8193), "nextId 8193 lies outside 0...8192"},
        {"nextId far past the id limit", registryFile({entry(0, "Edit", "Undo")}, 1LL << 40),
         "nextId 1099511627776 lies outside 0...8192"},
        {"same key twice", registryFile({entry(0, "Edit", "Undo"), entry(1, "Edit", "Undo")}, 2),
         "Duplicate ids or commands"},
        {"same key in another normal form",
         registryFile({entry(0, "Edit", "Caf\u00e9"), entry(1, "Edit", "Cafe\u0301")}, 2), "Duplicate ids or commands"},
        {"same id twice", registryFile({entry(0, "Edit", "Undo"), entry(0, "Edit", "Redo")}, 1),
         "Duplicate ids or commands"},
        {"duplicate reported before the id range",
         registryFile({entry(5, "Edit", "Undo"), entry(5, "Edit", "Redo")}, 1), "Duplicate ids or commands"},
        {"unknown status", registryFile({entry(0, "Edit", "Undo", "retired")}, 1),
         "Cannot initialize Status from invalid String value retired"},
        {"bad date",
         registryFile(
             {R"({"category":"Edit","firstSeen":"yesterday","id":0,"lastSeen":"2025-02-01T10:00:00Z","name":"Undo","status":"active"})"},
             1),
         "Invalid ISO 8601 date yesterday"},
        {"entry without a name",
         registryFile(
             {R"({"category":"Edit","firstSeen":"2025-01-31T09:05:00Z","id":0,"lastSeen":"2025-02-01T10:00:00Z","status":"active"})"},
             1),
         "No value associated with key \"name\"."},
        {"unknown product", registryFile({}, 0, "Wavelab"),
         "Cannot initialize CubaseProduct from invalid String value Wavelab"},
        {"no nextId", R"({"entries":[],"product":"Cubase","schema":1})", "No value associated with key \"nextId\"."},
        {"not JSON", "[", "The given data was not valid JSON."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(registryDecodingError(row.data), row.expected);
    }
}

// Every id below the limit may be taken: a full registry reads, and its
// next new command fails as too large instead of getting id 8192.
TEST(CommandRegistryTest, AFullRegistryReadsAndRefusesMore) {
    // A nextId equal to idLimit is accepted, so 8191 is the last id that can be given out.
    auto registry = CommandRegistry::decode(registryFile({entry(8191, "Edit", "Undo")}, CommandRegistry::idLimit));
    EXPECT_EQ(registry.nextId(), 8192);
    // Undo already has an id, but Redo would need 8192, so reconcile throws CatalogError.
    EXPECT_THROW(registry.reconcile({undo, redo}, {}, registryDate), CatalogError);
    // Redo is not recorded after the failure.
    EXPECT_EQ(registry.id(redo), std::nullopt);
}

TEST(CommandRegistryTest, ErrorsSayWhere) {
    try {
        CommandRegistry::decode(registryFile(
            {entry(0, "Edit", "Undo"),
             R"({"category":"Edit","firstSeen":"x","id":1,"lastSeen":"x","name":"Redo","status":"active"})"},
            2));
        FAIL() << "read";
    } catch (const DecodingError& e) {
        // A bad date is reported as dataCorrupted, with a path naming the entry index and the
        // field.
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.codingPath(), "entries[1].firstSeen");
    }
}

TEST(CommandRegistryTest, SortsEntriesByIdAndIndexesTheSortedPositions) {
    // The entries arrive unsorted; decode sorts them by id, and indexByKey gives positions in the
    // sorted list, so Cut with id 7 is at position 2.
    const auto registry = CommandRegistry::decode(
        registryFile({entry(7, "Edit", "Cut"), entry(0, "Edit", "Undo"), entry(3, "Edit", "Redo")}, 9, "Nuendo"));
    ASSERT_EQ(registry.entries().size(), 3u);
    EXPECT_EQ(registry.entries()[0].id, 0);
    EXPECT_EQ(registry.entries()[1].id, 3);
    EXPECT_EQ(registry.entries()[2].id, 7);
    EXPECT_EQ(registry.indexByKey().at({"Edit", "Cut"}), 2u);
    EXPECT_EQ(registry.indexByKey().at(redo), 1u);
    EXPECT_EQ(registry.nextId(), 9);
    EXPECT_EQ(registry.product(), CubaseProduct::nuendo);
}

TEST(CommandRegistryTest, AbsentStepsAndAnEmptyListStayApart) {
    // A missing steps key and steps set to null both decode to nullopt, while an empty array stays
    // an empty list.
    const auto registry = CommandRegistry::decode(
        registryFile({entry(0, "Macro", "A"), entry(1, "Macro", "B", "active", R"(,"steps":[])"),
                      entry(2, "Macro", "C", "active", R"(,"steps":null)")},
                     3));
    EXPECT_EQ(registry.entry({"Macro", "A"})->macroSteps, std::nullopt);
    EXPECT_EQ(registry.entry({"Macro", "B"})->macroSteps, std::vector<CommandKey>{});
    EXPECT_EQ(registry.entry({"Macro", "C"})->macroSteps, std::nullopt);
    const std::string bytes = registry.encoded();
    // Both finds return the same position only when status is the last member of A's object, which
    // shows that no steps key was written.
    EXPECT_EQ(bytes.find(R"("name":"A","status":"active"})"), bytes.find(R"("name":"A")"));
    EXPECT_NE(bytes.find(R"("name":"B","status":"active","steps":[]})"), std::string::npos);
    // Null steps are not written back as a key.
    EXPECT_NE(bytes.find(R"("name":"C","status":"active"})"), std::string::npos);
}

TEST(CommandRegistryTest, ReadsAnySchemaAndUnknownKeys) {
    auto text = registryFile({entry(0, "Edit", "Undo", "active", R"(,"note":"x")")}, 1);
    // Schema 4 and an unknown top-level key are accepted, and the entry's unknown note member is
    // dropped on encoding.
    text.replace(text.find(R"("schema":1)"), 10, R"("schema":4,"extra":true)");
    const auto registry = CommandRegistry::decode(text);
    EXPECT_EQ(registry.schema(), 4);
    EXPECT_EQ(registry.encoded().find("note"), std::string::npos);
}

}  // namespace
}  // namespace vexmoor
