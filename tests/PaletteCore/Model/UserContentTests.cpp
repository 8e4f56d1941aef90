/*
 * Checks that macro steps, user macros, plug-in chains and quick actions survive a trip through
 * JSON, and that bad input is refused with the expected DecodingError. The table-driven tests
 * parse each JSON text and compare the decoded value with the expected one. They then encode that
 * value again and compare the result with the input or with a normalized form, where defaults are
 * written out or left out. expectDecodingErrors runs any decoder over a list of bad documents and
 * checks the description and coding path only where a case gives them. MacroStep decoding refuses
 * unknown words, while QuickAction placements are read leniently.
 */
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/QuickAction.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// One fixed id shared by every test, so encoded documents can be compared with literal JSON
// holding the same UUID text; it is dereferenced unchecked, so the parse must succeed.
const UUID kId = *UUID::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

// One row of the MacroStep table: the input text, the value it must decode to, and the canonical
// output where encoding does not give back the input.
struct StepCase {
    const char* name;
    const char* json;
    MacroStep expected;
    const char* written;  // nullptr: same members as read
};

// A missing times is read as 1 and then written out as "times":1. A numeric slot without a mode is
// read as ifEmpty and written with "mode":"ifEmpty". The words firstGap and afterLast stand in
// place of a slot number.
TEST(MacroStepTest, ReadsAndWritesEachCase) {
    const std::vector<StepCase> cases = {
        {"item without times", R"({"type":"item","ref":"app:quit"})", MacroStep::item(ItemRef::app(AppAction::quit), 1),
         R"({"ref":"app:quit","times":1,"type":"item"})"},
        {"item with times", R"({"type":"item","ref":"cmd:Edit/Undo","times":3})",
         MacroStep::item(ItemRef::command("Edit", "Undo"), 3), nullptr},
        {"plugin slot without mode", R"({"type":"plugin","uid":"AB","slot":3})",
         MacroStep::plugin("AB", PluginPlacement::ifEmpty(3)),
         R"({"mode":"ifEmpty","slot":3,"type":"plugin","uid":"AB"})"},
        {"plugin replace", R"({"type":"plugin","uid":"AB","slot":2,"mode":"replace"})",
         MacroStep::plugin("AB", PluginPlacement::replace(2)), nullptr},
        {"plugin first gap", R"({"type":"plugin","uid":"AB","slot":"firstGap"})",
         MacroStep::plugin("AB", PluginPlacement::firstGap()), nullptr},
        {"plugin after last", R"({"type":"plugin","uid":"AB","slot":"afterLast"})",
         MacroStep::plugin("AB", PluginPlacement::afterLast()), nullptr},
        {"slot", R"({"type":"slot","action":"toggleEditor","slot":4})", MacroStep::slot(SlotAction::toggleEditor, 4),
         nullptr},
        {"wait", R"({"type":"wait","ms":250})", MacroStep::wait(250), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json json = parseJSONText(c.json);
        const auto step = fromJSON<MacroStep>(json);
        EXPECT_EQ(step, c.expected);
        // With no written text the decoded step must encode back to exactly its input; for
        // example, the wait step with ms 250 comes back unchanged.
        EXPECT_EQ(toJSON(step), c.written ? parseJSONText(c.written) : json);
    }
}

struct ErrorCase {
    const char* name;
    const char* json;
    std::string description;  // empty: any decoding error
    // An empty path skips the coding-path check, just as an empty description skips the message
    // check.
    std::string path;
};

// decode is any callable taking a Json. A case passes only if it throws DecodingError; a normal
// return adds a failure, and any other exception escapes and fails the test.
void expectDecodingErrors(const std::vector<ErrorCase>& cases, auto decode) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decode(parseJSONText(c.json));
            ADD_FAILURE() << "read without error";
        } catch (const DecodingError& e) {
            if (!c.description.empty()) {
                EXPECT_EQ(e.description(), c.description);
            }
            if (!c.path.empty()) {
                EXPECT_EQ(e.codingPath(), c.path);
            }
        }
    }
}

// Words are matched case-sensitively, so "Replace" and "Item" are refused, and the coding path
// names the offending key. In the case with a bad reference before bad times, the reference error
// is the one reported, even though times is also the wrong type.
TEST(MacroStepTest, RefusesUnknownWords) {
    expectDecodingErrors(
        {
            {"mode in capitals", R"({"type":"plugin","uid":"AB","slot":3,"mode":"Replace"})",
             "Unknown plug-in mode Replace", "mode"},
            {"unknown slot word", R"({"type":"plugin","uid":"AB","slot":"last"})", "Unknown slot target last", "slot"},
            {"plugin without slot", R"({"type":"plugin","uid":"AB"})", "", ""},
            {"fractional slot", R"({"type":"plugin","uid":"AB","slot":2.5})", "", ""},
            {"unknown type", R"({"type":"pause","ms":3})", "Unknown macro step type pause", "type"},
            {"type in capitals", R"({"type":"Item","ref":"app:quit"})", "Unknown macro step type Item", "type"},
            {"bad reference", R"({"type":"item","ref":"nope:x"})", "Invalid item reference nope:x", "ref"},
            {"bad reference before bad times", R"({"type":"item","ref":"nope:x","times":"3"})",
             "Invalid item reference nope:x", "ref"},
            {"unknown slot action", R"({"type":"slot","action":"bypass","slot":1})", "", "action"},
        },
        [](const Json& j) { return fromJSON<MacroStep>(j); });
}

// An empty name, a step that refers to the macro's own id and a zero wait all round-trip. A macro
// built without steps decodes with none, and equality takes the name into account.
TEST(UserMacroTest, RoundTripsIncludingOddContents) {
    const UserMacro macro{
        .id = kId, .name = "", .steps = {MacroStep::item(ItemRef::macro(kId), 1), MacroStep::wait(0)}};
    EXPECT_EQ(fromJSON<UserMacro>(toJSON(macro)), macro);
    EXPECT_EQ(fromJSON<UserMacro>(toJSON(UserMacro{.id = kId, .name = "x"})).steps.size(), 0u);
    EXPECT_NE(macro, (UserMacro{.id = kId, .name = "other", .steps = macro.steps}));
    // The second step has an unknown type, so the coding path carries the array index and the key:
    // steps[1].type.
    const Json bad = parseJSONText(
        R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"m","steps":[{"type":"wait","ms":1},{"type":"jump"}]})");
    try {
        fromJSON<UserMacro>(bad);
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.codingPath(), "steps[1].type");
    }
}

// uids keeps duplicates and their order through encoding and decoding. The key is required:
// removing it makes decoding throw.
TEST(PluginChainTest, KeepsRepeatsInOrder) {
    const PluginChain chain{.id = kId, .name = "Vocal", .uids = {"A", "B", "A"}};
    const Json json = toJSON(chain);
    EXPECT_EQ(json,
              parseJSONText(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"Vocal","uids":["A","B","A"]})"));
    EXPECT_EQ(fromJSON<PluginChain>(json), chain);
    Json missing = json;
    missing.erase("uids");
    EXPECT_THROW(fromJSON<PluginChain>(missing), DecodingError);
}

// One quick-action row: the action object's JSON, the Action it must decode to and, where they
// differ, the action JSON expected back.
struct QuickCase {
    const char* name;
    const char* action;
    QuickAction::Action expected;
    const char* written;  // nullptr: same as read
};

// Unlike MacroStep, an unknown slot word becomes afterLast and an unknown mode becomes ifEmpty. A
// null slot counts as no placement. Defaults are left out when written: times of 1, the ifEmpty
// mode and a missing placement.
TEST(QuickActionTest, ReadsPlacementsLenientlyAndWritesDefaultsOut) {
    const std::vector<QuickCase> cases = {
        {"open with text", R"({"type":"openWithText","text":"rev"})", QuickAction::OpenWithText{"rev"}, nullptr},
        {"run without placement", R"({"type":"run","ref":"app:quit"})",
         QuickAction::Run{ItemRef::app(AppAction::quit), std::nullopt, 1}, nullptr},
        {"times of one left out", R"({"type":"run","ref":"app:quit","times":1})",
         QuickAction::Run{ItemRef::app(AppAction::quit), std::nullopt, 1}, R"({"type":"run","ref":"app:quit"})"},
        {"unknown word is after last", R"({"type":"run","ref":"plg:AB","slot":"last"})",
         QuickAction::Run{ItemRef::plugin("AB"), PluginPlacement::afterLast(), 1},
         R"({"type":"run","ref":"plg:AB","slot":"afterLast"})"},
        {"first gap", R"({"type":"run","ref":"plg:AB","slot":"firstGap","times":2})",
         QuickAction::Run{ItemRef::plugin("AB"), PluginPlacement::firstGap(), 2}, nullptr},
        {"unknown mode is if empty", R"({"type":"run","ref":"plg:AB","slot":2,"mode":"swap"})",
         QuickAction::Run{ItemRef::plugin("AB"), PluginPlacement::ifEmpty(2), 1},
         R"({"type":"run","ref":"plg:AB","slot":2})"},
        {"replace", R"({"type":"run","ref":"plg:AB","slot":2,"mode":"replace"})",
         QuickAction::Run{ItemRef::plugin("AB"), PluginPlacement::replace(2), 1}, nullptr},
        {"null slot", R"({"type":"run","ref":"plg:AB","slot":null})",
         QuickAction::Run{ItemRef::plugin("AB"), std::nullopt, 1}, R"({"type":"run","ref":"plg:AB"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Embeds the action text in a full QuickAction with a fixed id and hotkey, so only the
        // action varies; the same wrapper builds the expected output.
        const auto wrap = [](const char* action) {
            return parseJSONText(std::string(R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301",)") +
                                 R"("hotkey":{"keyCode":35,"modifiers":12},"action":)" + action + "}");
        };
        const auto quick = fromJSON<QuickAction>(wrap(c.action));
        EXPECT_EQ(quick.action, c.expected);
        // The hotkey's keyCode 35 and modifiers 12 must decode into KeyCombo{35, {12}} in every
        // case.
        EXPECT_EQ(quick.hotkey, (KeyCombo{35, {12}}));
        EXPECT_EQ(toJSON(quick), wrap(c.written ? c.written : c.action));
    }
}

// The action type stays strict, and its error path is nested as action.type. A slot given as a
// boolean is refused rather than read leniently, and the hotkey is required.
TEST(QuickActionTest, RefusesUnknownTypes) {
    expectDecodingErrors(
        {
            {"unknown type",
             R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","hotkey":{"keyCode":1,"modifiers":0},"action":{"type":"jump"}})",
             "Unknown quick action type jump", "action.type"},
            {"slot of the wrong type",
             R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","hotkey":{"keyCode":1,"modifiers":0},"action":{"type":"run","ref":"app:quit","slot":true}})",
             "", ""},
            {"missing hotkey",
             R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","action":{"type":"openWithText","text":""}})", "", ""},
        },
        [](const Json& j) { return fromJSON<QuickAction>(j); });
}

}  // namespace
}  // namespace vexmoor
