#include "kit/BridgedEngine.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/Engine/EngineMessages.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

using namespace test;

constexpr const char* e2eReverence = "ED824AB48E0846D5959682F5626D0972";
constexpr const char* e2eCompressor = "5B38F28281144FFE80285FF7CCF20483";
constexpr const char* e2eKeys = "0D1E2F3A4B5C6D7E8F90A1B2C3D4E5F6";

const CommandKey e2eUndo{"Edit", "Undo"};
const CommandKey e2eRedo{"Edit", "Redo"};
const CommandKey e2eSaveAs{"File", "Save As\u2026"};

Json e2ePluginEntry(const char* name, const char* uid) {
    return {{"name", name}, {"uid", uid}, {"vendor", "Tesk Audio"}, {"version", "1.0.0"}};
}

// The real engine over the MIDI socket bridge, the installed script in a
// simulated Cubase 15 announced to the monitor, with the plug-in cache of
// the fixture (REVerence, Compressor, the instrument Tesk Keys) and a
// "File/Save As…" command that opens a dialog. Track 0 is the audio track
// "Bass" with empty inserts, track 1 the instrument track "Piano".
class E2EExecutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto node = nodeExecutable();
        if (!node) GTEST_SKIP() << "node.js is not on PATH: the end-to-end tests run the script in the host simulator";
        rig.services.home.installPreferences("Cubase 14", "cubase-preferences-plugins");
        makeBridgedEngine(rig);
        rig.start();
        ASSERT_EQ(rig.engine->catalog().plugins.size(), 3u) << "the fixture's plug-in cache";
        cubase = launchSimulatedCubase(
            rig, *node,
            Json{{"version", "15.0.20"},
                 {"selected", 0},
                 {"tracks",
                  {{{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}},
                   {{"uid", "track-2"}, {"name", "Piano"}, {"type", "Synth"}}}},
                 {"collections",
                  {{{"name", "Default"},
                    {"entries",
                     {e2ePluginEntry("REVerence", e2eReverence), e2ePluginEntry("Compressor", e2eCompressor)}}},
                   {{"name", "Instruments"},
                    {"slot", "instrument"},
                    {"entries", {e2ePluginEntry("Tesk Keys", e2eKeys)}}}}}});
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(rig.turnUntil([&] { return trackSelected("track-1"); })) << "the script reports the track";
    }

    bool trackSelected(const std::string& uid) {
        const auto& track = rig.engine->context().track;
        return track && track->uid == uid;
    }

    // Runs as the palette does and turns until the outcome; the run's own
    // timers move on virtual time while the simulator is quiet.
    ExecutionOutcome run(ItemRef ref, std::int64_t times = 1) {
        begin(std::move(ref), times);
        EXPECT_TRUE(rig.turnUntil([&] { return outcome.has_value(); })) << cubase->describe();
        return outcome.value_or(ExecutionOutcome::cancelled());
    }
    void begin(ItemRef ref, std::int64_t times = 1) {
        outcome.reset();
        auto body = [](std::shared_ptr<PaletteEngine> engine, ExecutionRequest request,
                       std::optional<ExecutionOutcome>* into) -> Task<void> {
            *into = co_await engine->run(std::move(request));
        };
        spawn(rig.services.time.executor,
              body(rig.engine,
                   ExecutionRequest{.ref = std::move(ref),
                                    .times = times,
                                    .origin = ExecutionRequest::Origin::palette(std::nullopt, {})},
                   &outcome));
    }
    UserMacro macro(std::string name, std::vector<MacroStep> steps) {
        UserMacro m{.id = UUID::random(), .name = std::move(name), .steps = std::move(steps)};
        rig.engine->saveMacro(m);
        return m;
    }
    // The commands Cubase ran, "Category/Name", oldest first.
    std::vector<std::string> commandsRun() {
        std::vector<std::string> names;
        for (const Json& record : cubase->records("command"))
            names.push_back(record.at("category").get<std::string>() + "/" + record.at("name").get<std::string>());
        return names;
    }
    std::string lastToast() const {
        const auto& toasts = rig.presenter->toasts;
        return toasts.empty() ? std::string() : toasts.back().text;
    }

    EngineRig rig;
    std::unique_ptr<SimulatedCubase> cubase;
    std::optional<ExecutionOutcome> outcome;
};

TEST_F(E2EExecutionTest, RepeatedRunsAndMacrosReachCubaseInOrder) {
    EXPECT_EQ(run(ItemRef::command(e2eUndo), 3), ExecutionOutcome::done());
    ASSERT_TRUE(rig.turnUntil([&] { return commandsRun().size() >= 3; }));
    EXPECT_EQ(commandsRun(), (std::vector<std::string>{"Edit/Undo", "Edit/Undo", "Edit/Undo"}));

    // A dialog may end a macro; each step reaches Cubase in its turn.
    const auto ending =
        macro("Tidy", {MacroStep::item(ItemRef::command(e2eRedo), 1), MacroStep::item(ItemRef::command(e2eUndo), 2),
                       MacroStep::item(ItemRef::command(e2eSaveAs), 1)});
    EXPECT_EQ(run(ItemRef::macro(ending.id)), ExecutionOutcome::done());
    ASSERT_TRUE(rig.turnUntil([&] { return commandsRun().size() >= 7; }));
    EXPECT_EQ(commandsRun(), (std::vector<std::string>{"Edit/Undo", "Edit/Undo", "Edit/Undo", "Edit/Redo", "Edit/Undo",
                                                       "Edit/Undo", "File/Save As\u2026"}));

    // A dialog anywhere else, or repeated, is refused before anything is sent.
    const auto middle = macro(
        "Save First", {MacroStep::item(ItemRef::command(e2eSaveAs), 1), MacroStep::item(ItemRef::command(e2eUndo), 1)});
    EXPECT_EQ(run(ItemRef::macro(middle.id)), ExecutionOutcome::failed(PaletteErrorCode::apiUnavailable));
    EXPECT_EQ(lastToast(), "Step 1: Save As\u2026 opens a dialog, so it can only be the last step");
    EXPECT_EQ(run(ItemRef::command(e2eSaveAs), 2), ExecutionOutcome::failed(PaletteErrorCode::apiUnavailable));
    EXPECT_EQ(lastToast(), "Save As\u2026 opens a dialog, so it cannot run several times in a row.");
    // The next run's command follows the macro's directly.
    EXPECT_EQ(run(ItemRef::command(e2eRedo)), ExecutionOutcome::done());
    ASSERT_TRUE(rig.turnUntil([&] { return commandsRun().size() >= 8; }));
    EXPECT_EQ(commandsRun().size(), 8u);
    EXPECT_EQ(commandsRun().back(), "Edit/Redo");
}

TEST_F(E2EExecutionTest, PlugInsFillTheSimulatedSlotsByName) {
    PluginChain chain{.id = UUID::random(), .name = "Vocal", .uids = {e2eReverence, e2eCompressor}};
    rig.engine->saveChain(chain);
    EXPECT_EQ(run(ItemRef::chain(chain.id)).kind(), ExecutionOutcome::Kind::done) << lastToast();
    ASSERT_TRUE(rig.turnUntil([&] { return cubase->records("pluginSet").size() >= 2; }));
    const auto sets = cubase->records("pluginSet");
    EXPECT_EQ(sets[0].at("uid"), e2eReverence);
    EXPECT_EQ(sets[1].at("uid"), e2eCompressor);
    EXPECT_EQ(sets[0].at("slot"), 1) << "after the last, on empty inserts";
    EXPECT_EQ(sets[1].at("slot"), 2);
    EXPECT_EQ(sets[1].at("accepted"), true);

    // One plug-in is shown by its cached name.
    EXPECT_EQ(run(ItemRef::plugin(e2eCompressor)), ExecutionOutcome::done(3));
    EXPECT_EQ(lastToast(), "\u2713 Compressor \u2192 Bass \u00B7 slot 3");

    // An instrument goes to the instrument slot of an instrument track.
    cubase->control("!select 1");
    ASSERT_TRUE(rig.turnUntil([&] { return trackSelected("track-2"); }));
    EXPECT_EQ(run(ItemRef::plugin(e2eKeys)), ExecutionOutcome::done(0));
    EXPECT_EQ(lastToast(), "\u2713 Tesk Keys \u2192 Piano \u00B7 slot 0");
    ASSERT_TRUE(rig.turnUntil([&] { return cubase->records("pluginSet").size() >= 4; }));
    const Json instrument = cubase->records("pluginSet").back();
    EXPECT_EQ(instrument.at("uid"), e2eKeys);
    EXPECT_EQ(instrument.at("slot"), 0);
    EXPECT_EQ(instrument.at("track"), "track-2");
}

TEST_F(E2EExecutionTest, CubaseQuittingMidSequenceFailsIt) {
    const auto slow = macro("Slow", {MacroStep::item(ItemRef::command(e2eUndo), 1), MacroStep::wait(4000),
                                     MacroStep::item(ItemRef::command(e2eRedo), 1)});
    begin(ItemRef::macro(slow.id));
    // Quits during the pause, once the first step is answered.
    const auto& delays = rig.services.time.scheduler->delays;
    ASSERT_TRUE(rig.turnUntil([&] { return std::ranges::count(delays, Executor::Duration(4s)) == 1; }))
        << cubase->describe();
    EXPECT_EQ(commandsRun(), std::vector<std::string>{"Edit/Undo"});
    cubase->quit();
    // The monitor sees the process end; the pause never runs out.
    ASSERT_TRUE(rig.turnUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, ExecutionOutcome::failed(PaletteErrorCode::cubaseQuit));
    EXPECT_EQ(lastToast(), "Slow stopped at step 2/3: " + EngineMessages::describe(PaletteErrorCode::cubaseQuit).text);
    EXPECT_EQ(commandsRun(), std::vector<std::string>{"Edit/Undo"});
    EXPECT_FALSE(rig.engine->sequence().has_value());
}

}  // namespace
}  // namespace vexmoor
