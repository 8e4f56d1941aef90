#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/UserDocuments.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

const ItemRef kOld = ItemRef::command("Macro", "Old");
const ItemRef kNew = ItemRef::command("Macro", "New");
const ItemRef kOther = ItemRef::plugin("X");

TEST(LibraryTest, HiddenEntryTextForms) {
    EXPECT_EQ(Library::HiddenEntry::fromStorageKey("category:"), Library::HiddenEntry::category(""));
    EXPECT_EQ(Library::HiddenEntry::category("").storageKey(), "category:");
    EXPECT_EQ(Library::HiddenEntry::fromStorageKey("category:Edit"), Library::HiddenEntry::category("Edit"));
    EXPECT_EQ(Library::HiddenEntry::fromStorageKey("Category:Edit"), std::nullopt);
    EXPECT_EQ(Library::HiddenEntry::fromStorageKey("plg:X"), Library::HiddenEntry::item(kOther));
}

TEST(LibraryTest, CategoryEntriesHideCommandsOnly) {
    Library library{.hidden = {Library::HiddenEntry::category("Edit"), Library::HiddenEntry::item(kOther)}};
    EXPECT_TRUE(library.isHidden(ItemRef::command("Edit", "Undo")));
    EXPECT_FALSE(library.isHidden(ItemRef::command("edit", "Undo")));
    EXPECT_TRUE(library.isHidden(kOther));
    EXPECT_FALSE(library.isHidden(ItemRef::plugin("Edit")));
}

struct MoveCase {
    const char* name;
    Library before;
    Library after;
};

TEST(LibraryTest, MoveReferences) {
    using H = Library::HiddenEntry;
    const std::vector<MoveCase> cases = {
        {"replaced in place", {.favorites = {kOld, kOther}}, {.favorites = {kNew, kOther}}},
        {"removed when new is there", {.favorites = {kOther, kOld, kNew}}, {.favorites = {kOther, kNew}}},
        {"only the first", {.favorites = {kOld, kOld}}, {.favorites = {kNew, kOld}}},
        {"hidden items move, categories stay",
         {.hidden = {H::category("Macro"), H::item(kOld)}},
         {.hidden = {H::category("Macro"), H::item(kNew)}}},
        {"hidden removed when new is hidden", {.hidden = {H::item(kNew), H::item(kOld)}}, {.hidden = {H::item(kNew)}}},
        {"aliases merge without duplicates",
         {.aliases = {{kOld, {"shared", "old1", "old1"}}, {kNew, {"new1", "shared"}}}},
         {.aliases = {{kNew, {"new1", "shared", "old1", "old1"}}}}},
        {"empty alias list still lands", {.aliases = {{kOld, {}}}}, {.aliases = {{kNew, {}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Library library = c.before;
        library.moveReferences(kOld, kNew);
        EXPECT_EQ(library, c.after);
    }
    Library same{.favorites = {kOld}, .aliases = {{kOld, {"a"}}}};
    const Library copy = same;
    same.moveReferences(kOld, kOld);
    EXPECT_EQ(same, copy);
}

TEST(LibraryTest, JSONForm) {
    EXPECT_EQ(toJSON(Library::empty()), parseJSONText(R"({"schema":1,"favorites":[],"hidden":[],"aliases":{}})"));
    EXPECT_EQ(fromJSON<Library>(parseJSONText("{}")), Library::empty());
    EXPECT_EQ(fromJSON<Library>(parseJSONText(R"({"favorites":null,"hidden":null,"aliases":null})")), Library::empty());
    const Library full{.favorites = {kOld, kOld},
                       .hidden = {Library::HiddenEntry::category(""), Library::HiddenEntry::item(kOther)},
                       .aliases = {{kNew, {}}, {kOther, {"verb", "verb"}}}};
    EXPECT_EQ(fromJSON<Library>(parseJSONText(encodeJSONText(full))), full);
}

TEST(LibraryTest, ReadingFailures) {
    struct Bad {
        const char* json;
        std::string description;
    };
    for (const auto& bad : std::vector<Bad>{
             {R"({"favorites":["nope"]})", "Invalid item reference nope"},
             {R"({"hidden":["Category:Edit"]})", "Invalid hidden entry Category:Edit"},
             {R"({"aliases":{"nope":["a"]}})", "Invalid item reference nope"},
             {R"({"aliases":{"plg:X":"a"}})", ""},
         }) {
        SCOPED_TRACE(bad.json);
        try {
            fromJSON<Library>(parseJSONText(bad.json));
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& e) {
            if (!bad.description.empty()) {
                EXPECT_EQ(e.description(), bad.description);
            }
        }
    }
}

TEST(UserDocumentsTest, ListsAreOptionalOnReading) {
    EXPECT_EQ(fromJSON<MacrosDocument>(parseJSONText("{}")), MacrosDocument::empty());
    EXPECT_EQ(fromJSON<ChainsDocument>(parseJSONText(R"({"chains":null})")), ChainsDocument::empty());
    EXPECT_EQ(toJSON(ChainsDocument::empty()), parseJSONText(R"({"schema":1,"chains":[]})"));
    EXPECT_THROW(fromJSON<MacrosDocument>(parseJSONText(R"({"macros":[{"name":"x"}]})")), DecodingError);
}

}  // namespace
}  // namespace vexmoor
