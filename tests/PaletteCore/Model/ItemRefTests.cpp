/*
 * Tests ItemRef, the reference to commands, plugins, chains, macros, slot actions and app actions.
 * It covers reading storage keys of the form "tag:payload" and writing them back, including the
 * cases that do not read back, plus equality, hashing and the JSON string form. It also checks the
 * raw values and order of SlotAction and AppAction, and PluginPlacement's slot and equality.
 */
#include "PaletteCore/Model/ItemRef.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

// Parsed from upper-case text and dereferenced unchecked; it serves as both the chain and the
// macro payload.
const UUID kChain = *UUID::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

struct StorageKeyCase {
    const char* name;
    std::string key;
    std::optional<ItemRef> expected;
    std::string writtenBack;  // empty: the key itself
};

// The tag is case-sensitive. Commands split at the first "/" that is a separator, and the rest
// forms the name. Plugin uids keep their case, and a bare tag is refused, though "cmd:/" gives an
// empty category and name. Lower-case UUIDs are read and written upper-case. Slot payloads split
// on ":" with empty pieces dropped and must leave exactly an action and an index. The index is a
// signed 64-bit number that may carry "+", and anything past INT64_MAX is refused.
TEST(ItemRefTest, ReadsStorageKeys) {
    const std::vector<StorageKeyCase> cases = {
        {"command", "cmd:Transport/Start", ItemRef::command("Transport", "Start"), ""},
        {"name keeps further slashes", "cmd:Edit/Open/Close Editor", ItemRef::command("Edit", "Open/Close Editor"), ""},
        {"empty category and name", "cmd:/", ItemRef::command("", ""), ""},
        {"command without slash", "cmd:Transport", std::nullopt, ""},
        {"plugin", "plg:x", ItemRef::plugin("x"), ""},
        {"plugin keeps case", "plg:abc", ItemRef::plugin("abc"), ""},
        {"bare plugin prefix", "plg:", std::nullopt, ""},
        {"bare app prefix", "app:", std::nullopt, ""},
        {"lower-case chain uuid", "chn:3f2504e0-4f89-11d3-9a0c-0305e82c3301", ItemRef::chain(kChain),
         "chn:3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
        {"macro", "mac:3F2504E0-4F89-11D3-9A0C-0305E82C3301", ItemRef::macro(kChain), ""},
        {"malformed uuid", "mac:3F2504E0-4F89-11D3-9A0C-0305E82C330", std::nullopt, ""},
        {"uuid without hyphens", "chn:3F2504E04F8911D39A0C0305E82C3301xxxx", std::nullopt, ""},
        {"slot", "slt:clear:2", ItemRef::slot(SlotAction::clear, 2), ""},
        {"empty pieces dropped", "slt:clear::2", ItemRef::slot(SlotAction::clear, 2), "slt:clear:2"},
        {"leading and trailing colons", "slt::clear:2:", ItemRef::slot(SlotAction::clear, 2), "slt:clear:2"},
        {"plus sign", "slt:clear:+2", ItemRef::slot(SlotAction::clear, 2), "slt:clear:2"},
        {"negative index", "slt:clear:-1", ItemRef::slot(SlotAction::clear, -1), ""},
        {"int64 minimum", "slt:toggleOn:-9223372036854775808", ItemRef::slot(SlotAction::toggleOn, INT64_MIN), ""},
        {"int64 maximum", "slt:toggleOn:9223372036854775807", ItemRef::slot(SlotAction::toggleOn, INT64_MAX), ""},
        {"index beyond int64", "slt:clear:9223372036854775808", std::nullopt, ""},
        {"one piece", "slt:clear", std::nullopt, ""},
        {"three pieces", "slt:clear:2:3", std::nullopt, ""},
        {"index not a number", "slt:clear:x", std::nullopt, ""},
        {"sign only", "slt:clear:-", std::nullopt, ""},
        {"action in capitals", "slt:Clear:2", std::nullopt, ""},
        {"app", "app:quit", ItemRef::app(AppAction::quit), ""},
        {"app action in capitals", "app:Quit", std::nullopt, ""},
        {"prefix in capitals", "APP:quit", std::nullopt, ""},
        {"unknown prefix", "xyz:quit", std::nullopt, ""},
        {"too short", "cmd:", std::nullopt, ""},
        // Counted in characters: a mark after the colon joins it, so the
        // prefix is no tag and the slash no separator.
        {"mark after the tag", "plg:\u0301", std::nullopt, ""},
        {"mark after the tag before a uid", "plg:\u0301x", std::nullopt, ""},
        {"mark after the command tag", "cmd:\u0301/x", std::nullopt, ""},
        {"mark on the only slash", "cmd:Edit/\u0301Undo", std::nullopt, ""},
        {"mark on the first slash", "cmd:A/\u0301B/C", ItemRef::command("A/\u0301B", "C"), ""},
        {"mark at the end of a uid", "plg:x\u0301", ItemRef::plugin("x\u0301"), ""},
        {"line break after the tag is one character", "plg:\r\n", ItemRef::plugin("\r\n"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ref = ItemRef::fromStorageKey(c.key);
        EXPECT_EQ(ref, c.expected);
        if (ref) {
            // An empty writtenBack means the key must come back byte for byte; otherwise the
            // normalised form is expected.
            EXPECT_EQ(ref->storageKey(), c.writtenBack.empty() ? c.key : c.writtenBack);
        }
    }
}

TEST(ItemRefTest, WritesStorageKeys) {
    EXPECT_EQ(ItemRef::slot(SlotAction::toggleBypass, 3).storageKey(), "slt:toggleBypass:3");
    EXPECT_EQ(ItemRef::app(AppAction::openSettings).storageKey(), "app:openSettings");
    // description gives the same text as the storage key.
    EXPECT_EQ(ItemRef::chain(kChain).description(), "chn:3F2504E0-4F89-11D3-9A0C-0305E82C3301");
}

// Not every ItemRef survives a round trip. plugin("") writes "plg:", which reads back as nothing.
TEST(ItemRefTest, KeysThatDoNotReadBack) {
    // Everything after the category's first "/" joins the name.
    auto odd = ItemRef::command("A/B", "C");
    EXPECT_EQ(ItemRef::fromStorageKey(odd.storageKey()), ItemRef::command("A", "B/C"));
    EXPECT_EQ(ItemRef::fromStorageKey(ItemRef::plugin("").storageKey()), std::nullopt);
}

// Plugin uids differing only in case stay distinct here, unlike Plugin::make. A chain and a macro
// holding the same UUID are distinct too, so the set keeps all seven.
TEST(ItemRefTest, EqualityAndHashingAreByCaseAndPayload) {
    std::unordered_set<ItemRef> set = {
        ItemRef::plugin("abc"),
        ItemRef::plugin("ABC"),
        ItemRef::chain(kChain),
        ItemRef::macro(kChain),
        ItemRef::slot(SlotAction::clear, 1),
        ItemRef::slot(SlotAction::clear, 2),
        ItemRef::command("a", "b"),
    };
    EXPECT_EQ(set.size(), 7u);
    EXPECT_TRUE(set.contains(ItemRef::command("a", "b")));
    EXPECT_NE(ItemRef::chain(kChain), ItemRef::macro(kChain));
}

// A string with an unknown tag gives dataCorrupted, with the key in the message. A non-string
// gives typeMismatch instead.
TEST(ItemRefTest, JSONForm) {
    EXPECT_EQ(toJSON(ItemRef::app(AppAction::quit)), Json("app:quit"));
    EXPECT_EQ(fromJSON<ItemRef>(Json("cmd:Edit/Undo")), ItemRef::command("Edit", "Undo"));
    try {
        fromJSON<ItemRef>(Json("xyz:whatever"));
        FAIL() << "expected an error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.description(), "Invalid item reference xyz:whatever");
    }
    try {
        fromJSON<ItemRef>(Json(5));
        FAIL() << "expected an error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    }
}

// allCases lists members in declaration order. fromString and JSON decoding accept only the exact
// raw text, and a wrong text is dataCorrupted.
TEST(ItemActionsTest, RawValuesAndOrder) {
    EXPECT_EQ(allCases<SlotAction>(), (std::array{SlotAction::toggleBypass, SlotAction::toggleOn,
                                                  SlotAction::toggleEditor, SlotAction::clear}));
    EXPECT_EQ(allCases<AppAction>().size(), 9u);
    EXPECT_EQ(allCases<AppAction>().back(), AppAction::quit);
    EXPECT_EQ(fromString<AppAction>("openLog"), AppAction::openLog);
    EXPECT_EQ(fromString<AppAction>("OpenLog"), std::nullopt);
    try {
        fromJSON<SlotAction>(Json("bypass"));
        FAIL() << "expected an error";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
    }
}

// replace and ifEmpty on the same slot are different placements. slot() gives the index for
// replace and nothing for afterLast.
TEST(PluginPlacementTest, SlotAndEquality) {
    EXPECT_NE(PluginPlacement::replace(2), PluginPlacement::ifEmpty(2));
    EXPECT_EQ(PluginPlacement::replace(2).slot(), 2);
    EXPECT_EQ(PluginPlacement::afterLast().slot(), std::nullopt);
    EXPECT_EQ(PluginPlacement::firstGap(), (PluginPlacement{PluginPlacement::Kind::firstGap, 7}));
}

}  // namespace
}  // namespace vexmoor
