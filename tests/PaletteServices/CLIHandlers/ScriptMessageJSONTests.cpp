#include "PaletteServices/CLIHandlers/ScriptMessageJSON.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

ScriptTag tag(std::int64_t raw) { return *ScriptTag::fromRawValue(raw); }

// Compares as JSON text, keys sorted, so a failure shows the whole object.
std::string text(const JSONValue& value) { return writeJSONText(value.toJson()); }
std::string json(const ScriptMessage& message) { return text(ScriptMessageJSON::value(message)); }

TEST(ScriptMessageJSONTest, EveryCaseAsAnObject) {
    ScriptHello hello{.proto = 2,
                      .scriptRev = 3,
                      .hash = "ab12",
                      .commands = 2400,
                      .maxId = 2399,
                      .bankSize = 128,
                      .insertSlots = 16,
                      .app = "Cubase",
                      .version = "14.0.30",
                      .bindErrors = {9, 3}};
    hello.features = {"slotViewers", "inspect", "pluginManager"};
    const struct {
        const char* name;
        ScriptMessage message;
        std::string expected;
    } rows[] = {
        {"hello", ScriptMessage::hello(hello),
         R"({"app":"Cubase","bankSize":128,"bindErrors":[9,3],"commands":2400,"features":["inspect","pluginManager","slotViewers"],"hash":"ab12","insertSlots":16,"maxId":2399,"proto":2,"scriptRev":3,"t":"hello","version":"14.0.30"})"},
        {"pong without anything", ScriptMessage::pong({}), R"({"bindErrors":[],"features":[],"t":"pong"})"},
        {"full context",
         ScriptMessage::context(
             {.tag = tag(7),
              .isFull = true,
              .epoch = 41,
              .settled = true,
              .track =
                  ScriptContextUpdate::Track{
                      .uid = "t1", .name = "Bass", .color = std::vector<double>{1, 0.5, 0, 1}, .type = "Audio"},
              .trackState = ScriptContextUpdate::TrackStateFields{.solo = true, .editor = false},
              .transport = ScriptContextUpdate::Transport{.play = true, .metronome = false},
              .slotStates =
                  std::vector<ScriptContextUpdate::SlotStateFields>{
                      {.index = 0, .name = "EQ", .format = "VST3", .bypass = false, .on = true}, {.index = 3}}}),
         R"({"epoch":41,"full":true,"settled":true,"slotStates":[{"bypass":false,"format":"VST3","i":0,"name":"EQ","on":true},{"i":3}],"t":"ctx","tag":7,"track":{"color":[1.0,0.5,0.0,1.0],"name":"Bass","type":"Audio","uid":"t1"},"trackState":{"editor":false,"solo":true},"transport":{"metronome":false,"play":true}})"},
        {"bare context", ScriptMessage::context({.epoch = 5, .settled = false}),
         R"({"epoch":5,"full":false,"settled":false,"t":"ctx"})"},
        {"context with an empty slot list",
         ScriptMessage::context({.epoch = 1, .slotStates = std::vector<ScriptContextUpdate::SlotStateFields>{}}),
         R"({"epoch":1,"full":false,"settled":false,"slotStates":[],"t":"ctx"})"},
        {"slots",
         ScriptMessage::slots(
             {.tag = tag(8),
              .slots = {{.index = 0, .isEmpty = false, .name = "EQ", .uid = "AB"}, {.index = 1, .isEmpty = true}}}),
         R"({"slots":[{"empty":false,"i":0,"name":"EQ","uid":"AB"},{"empty":true,"i":1}],"t":"slots","tag":8})"},
        {"slots with epoch, none listed", ScriptMessage::slots({.tag = tag(8), .epoch = 4}),
         R"({"epoch":4,"slots":[],"t":"slots","tag":8})"},
        {"queued", ScriptMessage::queued(tag(9), 2), R"({"pending":2,"t":"queued","tag":9})"},
        {"done with slot", ScriptMessage::done({.tag = tag(10), .ok = false, .slot = 4}),
         R"({"ok":false,"slot":4,"t":"done","tag":10})"},
        {"done", ScriptMessage::done({.tag = tag(10)}), R"({"ok":true,"t":"done","tag":10})"},
        {"cancelled", ScriptMessage::cancelled(tag(11), {tag(4), tag(16383)}),
         R"({"dropped":[4,16383],"t":"cancelled","tag":11})"},
        {"plugins",
         ScriptMessage::plugins({.tag = tag(12),
                                 .slot = 2,
                                 .collection = "Mixing",
                                 .from = 10,
                                 .total = 11,
                                 .entries = {{.name = "EQ", .subCategories = "Fx|EQ", .uid = "AB"}}}),
         R"({"collection":"Mixing","entries":[{"name":"EQ","subCategories":"Fx|EQ","uid":"AB"}],"from":10,"slot":2,"t":"plugins","tag":12,"total":11})"},
        {"availability",
         ScriptMessage::availability({.tag = tag(13), .available = {1, 2}, .unavailable = {3}, .unknown = {}}),
         R"({"available":[1,2],"t":"availability","tag":13,"unavailable":[3],"unknown":[]})"},
        {"inspect",
         ScriptMessage::inspect(
             {.tag = tag(14),
              .slot = 1,
              .nodes = {{.id = 1, .depth = 0, .type = "plugin", .title = "EQ", .children = 2, .parameters = 40},
                        {.id = 2, .depth = 1, .children = 0}}}),
         R"({"nodes":[{"children":2,"depth":0,"id":1,"parameters":40,"title":"EQ","type":"plugin"},{"children":0,"depth":1,"id":2}],"slot":1,"t":"inspect","tag":14})"},
        {"error with an unknown code", ScriptMessage::error(ScriptFailure(tag(15), std::nullopt, "weirdCode", "boom")),
         R"({"code":"weirdCode","detail":"boom","t":"error","tag":15})"},
        {"error with a known code", ScriptMessage::error(ScriptFailure(std::nullopt, PaletteErrorCode::noTrack)),
         R"({"code":"noTrack","t":"error"})"},
        {"bare error", ScriptMessage::error(ScriptFailure()), R"({"t":"error"})"},
        {"unrecognized", ScriptMessage::unrecognized("future"), R"({"t":"future"})"},
        {"bye", ScriptMessage::bye(), R"({"t":"bye"})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(json(row.message), row.expected);
    }
}

TEST(ScriptMessageJSONTest, IntegersStayIntegersAndDoublesStayDoubles) {
    const JSONValue value = ScriptMessageJSON::value(ScriptMessage::context(
        {.epoch = 3, .track = ScriptContextUpdate::Track{.color = std::vector<double>{1, 0, 0, 1}}}));
    EXPECT_EQ((*value["epoch"]).kind(), JSONValue::Kind::integer);
    const JSONValue::Array& color = *(*(*value["track"])["color"]).arrayValue();
    ASSERT_EQ(color.size(), 4u);
    EXPECT_EQ(color[0].kind(), JSONValue::Kind::floating);
}

}  // namespace
}  // namespace vexmoor
