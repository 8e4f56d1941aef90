#include "PaletteCore/Protocol/ContextAccumulator.hpp"
#include "PaletteCore/Protocol/ScriptProtocol.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "ScriptSimulator.hpp"

#include <gtest/gtest.h>

#include <optional>

// The generated script running in the host simulator, driven with frames
// from the C++ encoder and answered through the C++ assembler and decoder:
// both sides of the protocol have to agree for these to pass.

namespace vexmoor {
namespace {

using test::Exchange;
using test::hexLine;
using test::ScriptSession;
using test::tag;
using json = nlohmann::json;
using M = ScriptMessage;
using Param = ScriptRequest::SlotParameter;
using Value = ScriptRequest::SlotValue;

const std::string catalogHash = "0badc0de";
const std::string uidEQ = "AAAA0000AAAA0000AAAA0000AAAA0001";
const std::string uidComp = "AAAA0000AAAA0000AAAA0000AAAA0002";
const std::string uidReverb = "AAAA0000AAAA0000AAAA0000AAAA0003";
const std::string uidRefused = "AAAA0000AAAA0000AAAA0000AAAA0004";
const std::string uidGrand = "AAAA0000AAAA0000AAAA0000AAAA0005";
const std::string uidElsewhere = "BBBB0000BBBB0000BBBB0000BBBB0000";
constexpr std::size_t largestFrame = 4 + 3 * 80;

Command command(std::int64_t id, std::string category, std::string name) {
    return Command{.id = id, .key = {std::move(category), std::move(name)}};
}

// Hot: 0, 5 and the two pinned ones; banks 0, 1 and 2; 4 hidden, 6 a gap,
// and 301 a command this Cubase refuses to bind.
std::vector<Command> smallCatalog() {
    return {command(0, "Edit", "Undo"),
            command(1, "Edit", "Redo"),
            command(2, "Project", "Select Track: Next"),
            command(3, "Project", "Select Track: Prev"),
            command(4, "Edit", "Hidden"),
            command(5, "Transport", "Start"),
            command(130, "Zoom", "Zoom In"),
            command(300, "Edit", "Cut"),
            command(301, "Devices", "MIDI Remote Manager")};
}

json plugin(const std::string& name, const std::string& uid) {
    return {{"name", name}, {"uid", uid}, {"vendor", "Tesk Audio"}, {"version", "1.0"}};
}

json scenario(const std::string& version = "15.0.20") {
    json fillers = json::array();
    for (int i = 0; i < 45; ++i) {
        char uid[33];
        std::snprintf(uid, sizeof uid, "CCCC0000CCCC0000CCCC0000CCCC%04d", i);
        fillers.push_back(plugin("Filler " + std::to_string(i), uid));
    }
    json inserts = json::array({plugin("EQ", uidEQ), nullptr, plugin("Comp", uidComp)});
    json effects = json::array(
        {plugin("EQ", uidEQ), plugin("Comp", uidComp), plugin("Reverb", uidReverb), plugin("Refused", uidRefused)});
    for (const auto& f : fillers) effects.push_back(f);
    return {
        {"version", version},
        {"transport", {{"metronome", true}}},
        {"tracks",
         {{{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}, {"inserts", inserts}},
          {{"uid", "track-2"}, {"name", "Piano"}, {"type", "Synth"}, {"instrumentPlugin", plugin("Grand", uidGrand)}}}},
        {"collections",
         {{{"name", "Default"}, {"entries", effects}},
          {{"name", "Instruments"}, {"slot", "instrument"}, {"entries", json::array({plugin("Grand", uidGrand)})}}}},
        {"refusedPlugins", json::array({uidRefused})},
        {"unavailableCommands", json::array({json::array({"Edit", "Redo"})})},
        {"unbindableCommands", json::array({json::array({"Devices", "MIDI Remote Manager"})})},
    };
}

std::string templateText() { return test::readFile(test::sourcePath("resources/Tesk_Vexmoor.template.js")); }

// The done, error or cancelled that settles this tag.
std::optional<M> settlement(const Exchange& e, ScriptTag t) {
    for (const auto& m : e.tagged(t))
        if (m.kind() == M::Kind::done || m.kind() == M::Kind::error || m.kind() == M::Kind::cancelled) return m;
    return std::nullopt;
}

std::optional<ScriptMessage::Done> doneOf(const Exchange& e, ScriptTag t) {
    const auto m = settlement(e, t);
    if (!m || !m->as<ScriptMessage::Done>()) return std::nullopt;
    return *m->as<ScriptMessage::Done>();
}

std::optional<PaletteErrorCode> errorOf(const Exchange& e, ScriptTag t) {
    const auto m = settlement(e, t);
    if (!m || !m->as<ScriptMessage::Failure>()) return std::nullopt;
    return m->as<ScriptMessage::Failure>()->code;
}

class NodeScriptSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        node_ = test::nodeExecutable();
        if (!node_)
            GTEST_SKIP() << "node.js is not on PATH: these tests run the generated script in the host simulator "
                            "(scripts/bootstrap installs it)";
    }

    void TearDown() override {
        if (!session_) return;
        for (const auto& [t, count] : session_->settles()) EXPECT_EQ(count, 1) << "tag " << t << " settled " << count;
    }

    // Starts the simulator on the small catalog's script and runs the first
    // idle tick, whose answers are kept in `startup`.
    void start(bool slotViewers = false, const json& host = scenario()) {
        script_ = ScriptGenerator::generate(templateText(), smallCatalog(), {4}, {5, 0}, catalogHash,
                                            AppVariant::release, {.slotViewers = slotViewers});
        session_.emplace(*node_, script_.text, host);
        startup = exchange({"!idle"});
        ASSERT_EQ(startup.all<M::HelloCase>().size(), 1u);
        hello = startup.all<M::HelloCase>()[0].hello;
        for (const auto& m : startup.messages) accumulator.apply(m);
    }

    Exchange exchange(const std::vector<std::string>& lines) {
        Exchange e = session_->exchange(lines);
        EXPECT_EQ(e.problems, std::vector<std::string>{});
        EXPECT_TRUE(e.recordsOf("scriptError").empty()) << e.recordsOf("scriptError")[0].dump();
        for (const auto& frame : e.frames) EXPECT_LE(frame.size(), largestFrame);
        return e;
    }

    Exchange send(const ScriptRequest& request, ScriptTag t, int idleTicks = 3) {
        return exchange({hexLine(request.sysex(t)), "!idle " + std::to_string(idleTicks)});
    }

    ScriptTag nextTag() { return tag(++lastTag_); }

    json report() {
        const auto e = exchange({"!report"});
        EXPECT_EQ(e.recordsOf("report").size(), 1u);
        return e.recordsOf("report").at(0);
    }

    std::optional<std::filesystem::path> node_;
    ScriptGenerator::Script script_;
    std::optional<ScriptSession> session_;
    Exchange startup;
    ScriptMessage::Hello hello;
    ContextAccumulator accumulator;
    std::int64_t lastTag_ = 0;
};

TEST_F(NodeScriptSimulatorTest, LoadsBindsAndGreets) {
    start();
    const auto loaded = startup.recordsOf("loaded").at(0);
    EXPECT_TRUE(loaded["ok"].get<bool>());
    EXPECT_EQ(loaded["driver"], (json{{"vendor", "Tesk"}, {"device", "Vexmoor"}, {"author", "Tesk"}}));
    const json portRule = json::array({{{"kind", "equals"}, {"text", "Vexmoor"}}});
    EXPECT_EQ(loaded["detection"], json::array({json::array({{{"input", portRule}, {"output", portRule}}})}));

    std::map<std::string, json> pages;
    for (const auto& page : loaded["pages"]) pages[page["name"]] = page;
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages["Commands"]["bindings"], script_.contextBindingCount);
    EXPECT_EQ(pages["Commands"]["commandBindings"], 4);
    EXPECT_EQ(pages["Commands"]["valueBindings"], ScriptGenerator::sensorBindingCount);
    EXPECT_EQ(pages["Bank 0"]["commandBindings"], 1);
    EXPECT_EQ(pages["Bank 1"]["commandBindings"], 1);
    EXPECT_EQ(pages["Bank 2"]["commandBindings"], 1);

    EXPECT_EQ(hello.proto, ScriptProtocol::proto);
    EXPECT_EQ(hello.scriptRev, ScriptProtocol::scriptRev);
    EXPECT_EQ(hello.hash, catalogHash);
    EXPECT_EQ(hello.hot, script_.hotFingerprint);
    EXPECT_EQ(hello.commands, 8);
    EXPECT_EQ(hello.maxId, 301);
    EXPECT_EQ(hello.bankSize, 128);
    EXPECT_EQ(hello.insertSlots, 16);
    EXPECT_EQ(hello.features, (std::set<std::string>{"pluginManager"}));
    EXPECT_EQ(hello.app, "Cubase");
    EXPECT_EQ(hello.version, "15.0.20");
    EXPECT_EQ(hello.bindErrors, std::vector<std::int64_t>{301});
    EXPECT_FALSE(hello.isOutdated());

    // The first idle tick pushes the whole context, settled.
    const auto updates = startup.all<M::ContextUpdate>();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(updates[0].isFull);
    EXPECT_FALSE(updates[0].tag);
    const auto& snapshot = accumulator.snapshot;
    EXPECT_EQ(snapshot.epoch, 1);
    EXPECT_TRUE(snapshot.settled);
    ASSERT_TRUE(snapshot.track);
    EXPECT_EQ(snapshot.track->name, "Bass");
    EXPECT_EQ(snapshot.track->uid, "track-1");
    EXPECT_EQ(snapshot.track->kind, TrackKind::audio);
    EXPECT_EQ(snapshot.track->isMuted, false);
    EXPECT_EQ(snapshot.transport, (TransportState{.isMetronomeOn = true}));
}

TEST_F(NodeScriptSimulatorTest, PingIsAnsweredWithPong) {
    start();
    const auto e = exchange({hexLine({ScriptProtocol::pingFrame.begin(), ScriptProtocol::pingFrame.end()})});
    ASSERT_EQ(e.messages.size(), 1u);
    ASSERT_TRUE(e.messages[0].as<M::PongCase>());
    EXPECT_EQ(e.messages[0].as<M::PongCase>()->hello, hello);
}

TEST_F(NodeScriptSimulatorTest, RunsHotAndBankedCommands) {
    start();
    struct Row {
        std::int64_t id;
        const char* category;
        const char* name;
        const char* page;
    };
    for (const Row& row :
         {Row{0, "Edit", "Undo", "Commands"}, Row{5, "Transport", "Start", "Commands"},
          Row{1, "Edit", "Redo", "Bank 0"}, Row{130, "Zoom", "Zoom In", "Bank 1"}, Row{300, "Edit", "Cut", "Bank 2"}}) {
        SCOPED_TRACE(row.id);
        const auto t = nextTag();
        const auto e = send(ScriptRequest::run(row.id, "0BADC0DE"), t);
        const auto done = doneOf(e, t);
        ASSERT_TRUE(done);
        EXPECT_TRUE(done->ok);
        EXPECT_FALSE(done->slot);
        const auto commands = e.recordsOf("command");
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0],
                  (json{{"event", "command"}, {"category", row.category}, {"name", row.name}, {"page", row.page}}));
    }
    // Back on the page that senses the context.
    EXPECT_EQ(report()["activePage"], "Commands");
}

TEST_F(NodeScriptSimulatorTest, RunRefusals) {
    start();
    struct Row {
        const char* name;
        std::int64_t id;
        std::string hash;
        PaletteErrorCode code;
    };
    for (const Row& row : {Row{"another catalog", 0, "12345678", PaletteErrorCode::hashMismatch},
                           Row{"a gap", 6, catalogHash, PaletteErrorCode::unknownId},
                           Row{"a hidden command", 4, catalogHash, PaletteErrorCode::unknownId},
                           Row{"beyond the last id", 9999, catalogHash, PaletteErrorCode::unknownId},
                           Row{"a binding Cubase refused", 301, catalogHash, PaletteErrorCode::bindFailed}}) {
        SCOPED_TRACE(row.name);
        const auto t = nextTag();
        const auto e = send(ScriptRequest::run(row.id, row.hash), t);
        EXPECT_EQ(errorOf(e, t), row.code);
        EXPECT_TRUE(e.recordsOf("command").empty());
    }
}

TEST_F(NodeScriptSimulatorTest, ContextAndSlots) {
    start();
    const auto t1 = nextTag();
    auto e = send(ScriptRequest::context(), t1);
    const auto tagged = e.tagged(t1);
    ASSERT_EQ(tagged.size(), 2u);
    const auto* update = tagged[0].as<M::ContextUpdate>();
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isFull);
    EXPECT_EQ(update->epoch, 1);
    EXPECT_TRUE(tagged[1].as<M::Done>());
    const auto before = accumulator.snapshot;
    accumulator.apply(tagged[0]);
    EXPECT_EQ(accumulator.snapshot, before);

    const auto t2 = nextTag();
    e = send(ScriptRequest::slots(), t2);
    const auto lists = e.all<M::SlotList>();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].tag, t2);
    EXPECT_EQ(lists[0].epoch, 1);
    ASSERT_EQ(lists[0].slots.size(), 16u);
    EXPECT_EQ(lists[0].slots[0], (M::SlotList::Slot{.index = 1, .isEmpty = false, .name = "EQ", .uid = uidEQ}));
    EXPECT_EQ(lists[0].slots[1], (M::SlotList::Slot{.index = 2, .isEmpty = true}));
    EXPECT_EQ(lists[0].slots[2], (M::SlotList::Slot{.index = 3, .isEmpty = false, .name = "Comp", .uid = uidComp}));
    EXPECT_EQ(lists[0].slots[15], (M::SlotList::Slot{.index = 16, .isEmpty = true}));
    EXPECT_TRUE(doneOf(e, t2));

    accumulator.apply(lists[0]);
    ASSERT_EQ(accumulator.snapshot.slots.size(), 16u);
    EXPECT_EQ(accumulator.snapshot.slots[2].pluginName, "Comp");
}

TEST_F(NodeScriptSimulatorTest, InsertsAndRemovesPlugins) {
    start();
    using P = PluginPlacement;
    struct Row {
        const char* name;
        ScriptRequest request;
        std::optional<std::int64_t> doneSlot;  // a done for this slot, else the error below
        std::optional<PaletteErrorCode> error = std::nullopt;
        bool accepted = true;
    };
    // In order: each row finds the slots the rows before it left.
    const std::vector<Row> rows = {
        {"first gap, uid in lower case",
         ScriptRequest::pluginSet("aaaa0000aaaa0000aaaa0000aaaa0003", P::firstGap(), "track-1"), 2},
        {"occupied slot", ScriptRequest::pluginSet(uidReverb, P::ifEmpty(1), "track-1"), std::nullopt,
         PaletteErrorCode::slotOccupied},
        {"replace", ScriptRequest::pluginSet(uidReverb, P::replace(1), "track-1"), 1},
        {"after the last", ScriptRequest::pluginSet(uidReverb, P::afterLast(), "track-1"), 4},
        {"refused by Cubase", ScriptRequest::pluginSet(uidRefused, P::afterLast(), "track-1"), 5, std::nullopt, false},
        {"in no collection", ScriptRequest::pluginSet(uidElsewhere, P::ifEmpty(6), "track-1"), std::nullopt,
         PaletteErrorCode::pluginUnknown},
        {"another track selected", ScriptRequest::pluginSet(uidReverb, P::ifEmpty(6), "track-2"), std::nullopt,
         PaletteErrorCode::trackChanged},
        {"no instrument slot", ScriptRequest::pluginSet(uidGrand, P::ifEmpty(0), "track-1"), std::nullopt,
         PaletteErrorCode::noInstrumentSlot},
        {"beyond the insert slots", ScriptRequest::pluginSet(uidReverb, P::ifEmpty(17), "track-1"), std::nullopt,
         PaletteErrorCode::noInserts},
        {"an empty guard checks nothing", ScriptRequest::pluginSet(uidReverb, P::ifEmpty(6), ""), 6},
        {"clear", ScriptRequest::pluginClear(3, "track-1"), 3},
        {"clear another track's slot", ScriptRequest::pluginClear(2, "track-2"), std::nullopt,
         PaletteErrorCode::trackChanged},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto t = nextTag();
        const auto e = send(row.request, t);
        if (row.doneSlot) {
            const auto done = doneOf(e, t);
            ASSERT_TRUE(done);
            EXPECT_EQ(done->slot, row.doneSlot);
            EXPECT_EQ(done->ok, row.accepted);
        } else {
            EXPECT_EQ(errorOf(e, t), row.error);
        }
    }

    const auto t = nextTag();
    const auto e = send(ScriptRequest::slots(), t);
    std::vector<std::string> names;
    const auto lists = e.all<M::SlotList>();
    for (const auto& slot : lists.at(0).slots) names.push_back(slot.name.value_or("-"));
    EXPECT_EQ(names, (std::vector<std::string>{"Reverb", "Reverb", "-", "Reverb", "-", "Reverb", "-", "-", "-", "-",
                                               "-", "-", "-", "-", "-", "-"}));
    const auto changes = report()["pluginChanges"];
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_EQ(
        changes[0],
        (json{{"event", "pluginSet"}, {"track", "track-1"}, {"slot", 2}, {"uid", uidReverb}, {"accepted", true}}));
    EXPECT_EQ(changes[3]["accepted"], false);
    EXPECT_EQ(changes[5], (json{{"event", "pluginReset"}, {"track", "track-1"}, {"slot", 3}}));
}

TEST_F(NodeScriptSimulatorTest, ListsPluginsInChunks) {
    start();
    const auto t = nextTag();
    const auto e = send(ScriptRequest::pluginList(2), t);
    const auto chunks = e.all<M::PluginChunk>();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].from, 0);
    EXPECT_EQ(chunks[0].entries.size(), 40u);
    EXPECT_FALSE(chunks[0].isLast());
    EXPECT_EQ(chunks[1].from, 40);
    EXPECT_TRUE(chunks[1].isLast());
    std::vector<std::string> names;
    for (const auto& chunk : chunks) {
        EXPECT_EQ(chunk.slot, 2);
        EXPECT_EQ(chunk.total, 49);
        EXPECT_EQ(chunk.collection, "Default");
        for (const auto& entry : chunk.entries) names.push_back(entry.name);
    }
    ASSERT_EQ(names.size(), 49u);
    EXPECT_EQ(names[2], "Reverb");
    EXPECT_EQ(names[48], "Filler 44");
    EXPECT_EQ(chunks[0].entries[0], (M::PluginChunk::Entry{.name = "EQ",
                                                           .vendor = "Tesk Audio",
                                                           .version = "1.0",
                                                           .format = "VST3",
                                                           .subCategories = "",
                                                           .uid = uidEQ}));
    // Each chunk is far longer than a frame carries.
    EXPECT_GT(e.frames.size(), 20u);
    EXPECT_TRUE(doneOf(e, t));

    const auto t2 = nextTag();
    EXPECT_EQ(errorOf(send(ScriptRequest::pluginList(0), t2), t2), PaletteErrorCode::noInstrumentSlot);
}

TEST_F(NodeScriptSimulatorTest, TellsWhichCommandsCubaseCanPerform) {
    start();
    const auto t = nextTag();
    const auto e = send(ScriptRequest::availability({0, 1, 130, 6, 301, 99999}), t);
    const auto answers = e.all<M::Availability>();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].available, (std::vector<std::int64_t>{0, 130}));
    EXPECT_EQ(answers[0].unavailable, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(answers[0].unknown, (std::vector<std::int64_t>{6, 301, 99999}));
    EXPECT_TRUE(doneOf(e, t));
}

TEST_F(NodeScriptSimulatorTest, InspectsASlot) {
    start();
    const auto t = nextTag();
    const auto e = send(ScriptRequest::inspect(1), t);
    const auto inspections = e.all<M::Inspection>();
    ASSERT_EQ(inspections.size(), 1u);
    const auto& nodes = inspections[0].nodes;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].depth, 0);
    EXPECT_EQ(nodes[0].type, "InsertSlot");
    EXPECT_EQ(nodes[0].title, "EQ");
    EXPECT_EQ(nodes[0].children, 1);
    EXPECT_EQ(nodes[1].depth, 1);
    EXPECT_EQ(nodes[1].type, "Plugin");
    EXPECT_EQ(nodes[1].uid, uidEQ);
    EXPECT_EQ(nodes[1].parameters, 8);
    EXPECT_TRUE(doneOf(e, t));

    // An empty slot answers with no nodes, not with the slot's own object.
    const auto empty = nextTag();
    const auto reply = send(ScriptRequest::inspect(2), empty);
    ASSERT_EQ(reply.all<M::Inspection>().size(), 1u);
    EXPECT_EQ(reply.all<M::Inspection>()[0].slot, 2);
    EXPECT_TRUE(reply.all<M::Inspection>()[0].nodes.empty());
    EXPECT_TRUE(doneOf(reply, empty));
}

TEST_F(NodeScriptSimulatorTest, CancelDropsWhatHasNotStarted) {
    start();
    // The run presses its command at once and waits for the next idle tick
    // to let go: it has started, the requests behind it have not.
    const auto run = nextTag();
    const auto context = nextTag();
    const auto slots = nextTag();
    const auto inspect = nextTag();
    auto e = exchange({hexLine(ScriptRequest::run(0, catalogHash).sysex(run)),
                       hexLine(ScriptRequest::context().sysex(context)), hexLine(ScriptRequest::slots().sysex(slots)),
                       hexLine(ScriptRequest::inspect(1).sysex(inspect))});
    EXPECT_EQ(e.all<M::Queued>(), (std::vector<M::Queued>{{context, 2}, {slots, 3}, {inspect, 4}}));
    EXPECT_EQ(e.recordsOf("command").size(), 1u);

    const auto cancelOne = nextTag();
    e = exchange({hexLine(ScriptRequest::cancelTags({slots, tag(9999)}).sysex(cancelOne))});
    EXPECT_EQ(e.all<M::Cancelled>(), (std::vector<M::Cancelled>{{cancelOne, {slots}}}));
    const auto cancelAll = nextTag();
    e = exchange({hexLine(ScriptRequest::cancel().sysex(cancelAll))});
    EXPECT_EQ(e.all<M::Cancelled>(), (std::vector<M::Cancelled>{{cancelAll, {context, inspect}}}));

    e = exchange({"!idle 2"});
    EXPECT_TRUE(doneOf(e, run));
    EXPECT_EQ(e.messages.size(), 1u);
}

TEST_F(NodeScriptSimulatorTest, QueueHoldsAtMost256Requests) {
    start();
    std::vector<std::string> lines = {hexLine(ScriptRequest::run(0, catalogHash).sysex(nextTag()))};
    for (int i = 1; i < ScriptProtocol::maxQueuedItems; ++i)
        lines.push_back(hexLine(ScriptRequest::context().sysex(nextTag())));
    const auto overflow = nextTag();
    lines.push_back(hexLine(ScriptRequest::context().sysex(overflow)));
    auto e = exchange(lines);
    EXPECT_EQ(errorOf(e, overflow), PaletteErrorCode::queueFull);
    const auto queued = e.all<M::Queued>();
    ASSERT_EQ(queued.size(), 255u);
    EXPECT_EQ(queued.back().pending, 256);

    e = exchange({"!idle 40"});
    EXPECT_EQ(e.all<M::Done>().size(), 256u);
    EXPECT_EQ(e.all<M::ContextUpdate>().size(), 255u);
    EXPECT_EQ(session_->settles().size(), 257u);
}

TEST_F(NodeScriptSimulatorTest, RefusesWhatItCannotRead) {
    start();
    const auto unnamedOp = nextTag();
    const auto obsoleteOp = nextTag();
    const auto truncated = nextTag();
    const auto badPlacement = nextTag();
    const auto hi = [](ScriptTag t) { return static_cast<std::uint8_t>(t.rawValue() >> 7); };
    const auto lo = [](ScriptTag t) { return static_cast<std::uint8_t>(t.rawValue() & 0x7F); };
    auto runFrame = ScriptRequest::run(0, catalogHash).sysex(truncated);
    runFrame.erase(runFrame.begin() + 7, runFrame.end() - 1);
    auto placementFrame = ScriptRequest::pluginSet(uidEQ, PluginPlacement::afterLast(), "").sysex(badPlacement);
    placementFrame[5] = 4;
    const auto e = exchange({hexLine({0xF0, 0x7D, 0x29, hi(unnamedOp), lo(unnamedOp), 0xF7}),
                             hexLine({0xF0, 0x7D, 0x01, hi(obsoleteOp), lo(obsoleteOp), 0x05, 0xF7}), hexLine(runFrame),
                             hexLine(placementFrame),
                             // Another maker's frame and a frame without a tag get no answer.
                             "F0431000F7", "F07D21000000F7", "!idle"});
    for (ScriptTag t : {unnamedOp, obsoleteOp, truncated, badPlacement}) {
        SCOPED_TRACE(t.rawValue());
        EXPECT_EQ(errorOf(e, t), PaletteErrorCode::obsoleteOp);
    }
    EXPECT_EQ(e.messages.size(), 4u);
}

TEST_F(NodeScriptSimulatorTest, SlotSwitchesNeedSlotViewers) {
    start();
    EXPECT_EQ(hello.features.count("slotViewers"), 0u);
    const auto t = nextTag();
    EXPECT_EQ(errorOf(send(ScriptRequest::slotSet(1, Param::bypass, Value::toggle, "track-1"), t), t),
              PaletteErrorCode::apiUnavailable);
}

TEST_F(NodeScriptSimulatorTest, SlotViewersReportAndSwitchSlots) {
    start(true);
    EXPECT_EQ(hello.features, (std::set<std::string>{"pluginManager", "slotViewers"}));
    const auto page = startup.recordsOf("loaded").at(0)["pages"][0];
    EXPECT_EQ(page["bindings"], script_.contextBindingCount);
    EXPECT_EQ(page["valueBindings"], ScriptGenerator::sensorBindingCount + ScriptGenerator::slotViewerBindingCount);

    // The audio track shows its 16 insert slots, no instrument slot.
    ASSERT_EQ(accumulator.snapshot.slots.size(), 16u);
    EXPECT_EQ(accumulator.snapshot.slots[0], (SlotState{.index = 1,
                                                        .pluginName = "EQ",
                                                        .vendor = "Tesk Audio",
                                                        .isBypassed = false,
                                                        .isOn = true,
                                                        .isEditorOpen = false}));
    EXPECT_TRUE(accumulator.snapshot.slots[1].isEmpty());

    const auto t = nextTag();
    const auto e = send(ScriptRequest::slotSet(1, Param::bypass, Value::toggle, "track-1"), t);
    EXPECT_EQ(doneOf(e, t)->slot, 1);
    EXPECT_EQ(e.recordsOf("hostValue").at(0), (json{{"event", "hostValue"}, {"path", "slot.1.bypass"}, {"value", 1}}));
    for (const auto& m : e.messages) accumulator.apply(m);
    EXPECT_EQ(accumulator.snapshot.slots[0].isBypassed, true);

    const auto t2 = nextTag();
    EXPECT_EQ(errorOf(send(ScriptRequest::slotSet(0, Param::editor, Value::on, "track-1"), t2), t2),
              PaletteErrorCode::noInstrumentSlot);
    const auto t3 = nextTag();
    EXPECT_EQ(errorOf(send(ScriptRequest::slotSet(17, Param::on, Value::off, "track-1"), t3), t3),
              PaletteErrorCode::noInserts);
}

TEST_F(NodeScriptSimulatorTest, CubaseBefore15020HasNoPluginManager) {
    json host = scenario("15.0.10");
    // This host also hands the script its frames without F0 and F7.
    host["sysexFraming"] = "stripped";
    start(false, host);
    EXPECT_TRUE(hello.features.empty());
    EXPECT_EQ(hello.version, "15.0.10");
    EXPECT_EQ(accumulator.snapshot.track->rawType, std::nullopt);

    for (const auto& request : {ScriptRequest::pluginSet(uidReverb, PluginPlacement::firstGap(), "track-1"),
                                ScriptRequest::pluginClear(1, "track-1"), ScriptRequest::pluginList(1)}) {
        SCOPED_TRACE(request.description());
        const auto t = nextTag();
        EXPECT_EQ(errorOf(send(request, t), t), PaletteErrorCode::apiUnavailable);
    }
    // Slots still show through DirectAccess, without plug-in uids.
    const auto t = nextTag();
    const auto slots = send(ScriptRequest::slots(), t).all<M::SlotList>().at(0).slots;
    EXPECT_EQ(slots.at(0), (M::SlotList::Slot{.index = 1, .isEmpty = false, .name = "EQ"}));
    const auto t2 = nextTag();
    const auto answer = send(ScriptRequest::availability({0, 1}), t2).all<M::Availability>().at(0);
    EXPECT_EQ(answer.unknown, (std::vector<std::int64_t>{0, 1}));
}

TEST_F(NodeScriptSimulatorTest, ReactivationStartsANewEpoch) {
    start();
    auto e = exchange({"!deactivate"});
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_TRUE(e.messages[0].as<M::ByeCase>());
    e = exchange({hexLine(ScriptRequest::context().sysex(nextTag()))});
    EXPECT_EQ(e.recordsOf("frameDropped").size(), 1u);

    e = exchange({"!activate", "!idle"});
    ASSERT_EQ(e.all<M::HelloCase>().size(), 1u);
    accumulator.reset();
    for (const auto& m : e.messages) accumulator.apply(m);
    EXPECT_EQ(accumulator.snapshot.epoch, 2);
    EXPECT_TRUE(accumulator.snapshot.settled);
    EXPECT_EQ(accumulator.snapshot.track->name, "Bass");
}

TEST_F(NodeScriptSimulatorTest, SelectingAnotherTrackStartsANewEpoch) {
    start();
    // The pinned command moves the selection; Cubase tells the script.
    const auto t = nextTag();
    auto e = send(ScriptRequest::run(2, catalogHash), t);
    EXPECT_TRUE(doneOf(e, t));
    for (const auto& m : e.messages) accumulator.apply(m);
    EXPECT_EQ(accumulator.snapshot.epoch, 2);
    ASSERT_TRUE(accumulator.snapshot.track);
    EXPECT_EQ(accumulator.snapshot.track->name, "Piano");
    EXPECT_EQ(accumulator.snapshot.track->uid, "track-2");
    EXPECT_EQ(accumulator.snapshot.track->kind, TrackKind::instrument);

    // The instrument slot is slot 0; its collection is the instruments'.
    const auto occupied = nextTag();
    EXPECT_EQ(
        errorOf(send(ScriptRequest::pluginSet(uidGrand, PluginPlacement::ifEmpty(0), "track-2"), occupied), occupied),
        PaletteErrorCode::slotOccupied);
    const auto replaced = nextTag();
    EXPECT_EQ(
        doneOf(send(ScriptRequest::pluginSet(uidGrand, PluginPlacement::replace(0), "track-2"), replaced), replaced)
            ->slot,
        0);
    const auto wrongKind = nextTag();
    EXPECT_EQ(
        errorOf(send(ScriptRequest::pluginSet(uidEQ, PluginPlacement::replace(0), "track-2"), wrongKind), wrongKind),
        PaletteErrorCode::pluginUnknown);
}

TEST(NodeScriptTemplateTest, TheTemplateLoadsHarmlesslyWithoutConfiguration) {
    VEXMOOR_REQUIRE_NODE(node);
    ScriptSession session(node, templateText(), json::object());
    const auto e = session.exchange({"!idle 3", "F07D03F7"});
    const auto loaded = e.recordsOf("loaded").at(0);
    EXPECT_TRUE(loaded["ok"].get<bool>());
    EXPECT_TRUE(loaded["driver"].is_null());
    EXPECT_EQ(e.recordsOf("notDetected").size(), 1u);
    EXPECT_TRUE(e.frames.empty());
    EXPECT_TRUE(e.recordsOf("scriptError").empty());
}

}  // namespace
}  // namespace vexmoor
