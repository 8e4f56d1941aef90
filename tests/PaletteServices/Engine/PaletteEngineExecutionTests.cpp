/*
 * Tests how the palette engine plans and runs requests against a fake script under a clock that
 * moves only when a test moves it. RunRig builds a started, connected engine with a selected
 * track. Tests save macros or chains through the rig, then either plan a request or run it, and
 * check four things: the requests the fake script recorded, the presenter's toasts, the outcome,
 * and the learning files. Planning tests call makePlan directly and read each PlanFailure's code
 * and text. Running tests either finish a run with complete, or drive it turn by turn with begin,
 * hold, answerNext, settle and advance, so pauses and delayed saves are checked to the
 * millisecond.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace vexmoor {
namespace {

using namespace test;

// These plug-in uids are used as they stand. The rig has no plug-in list, so plans and toasts name
// these plug-ins by their uid strings.
constexpr const char* reverence = "ED824AB48E0846D5959682F5626D0972";
constexpr const char* compressor = "5B38F28281144FFE80285FF7CCF20483";

// These are commands the fixture's script offers. Toasts show their titles, such as "Undo".
const CommandKey undo{"Edit", "Undo"};
const CommandKey redo{"Edit", "Redo"};

// A started engine over the fixture Cubase 14 (no plug-in cache: plug-ins
// go by their uids) whose script said hello with
// the catalog's own manifest, on a selected track "Bass" (uid "track-1").
struct RunRig : EngineRig {
    // The order matters. Preferences go in before start, and the host is marked running so the
    // engine can connect. The hello carries the hash of the manifest the engine built itself, and
    // the test expects that to leave the connection connected. The ctx message then supplies the
    // selected track whose uid guards plans.
    RunRig() {
        services.home.installPreferences();
        cubaseRunning();
        start();
        const auto own = engine->manifest(engine->catalog().fingerprint);
        EXPECT_TRUE(own.has_value());
        scriptSends(hello(own->hash));
        scriptSends(Json{{"t", "ctx"},
                         {"isFull", true},
                         {"epoch", 1},
                         {"settled", true},
                         {"track", {{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}}}});
        EXPECT_EQ(connection(), ConnectionState::connected);
    }

    // Through the interface the palette and the control socket hold.
    ExecutionOutcome run(ExecutionRequest request) {
        // Binding to the interface makes the call resolve as it does for the palette and control
        // socket. complete drives the returned task until it yields its outcome.
        PaletteEngineAPI& api = *engine;
        return complete(api.run(std::move(request)));
    }

    // Starts a run the test drives turn by turn; its outcome lands in `outcome`.
    void begin(ExecutionRequest request) {
        // The coroutine holds the engine by shared_ptr, so the engine stays alive while the
        // coroutine is suspended. It writes through a pointer into this rig's `outcome`, so the
        // rig must outlive the run. settle then runs all ready work, so the first steps are
        // already sent when begin returns.
        auto body = [](std::shared_ptr<PaletteEngine> engine, ExecutionRequest request,
                       std::optional<ExecutionOutcome>* into) -> Task<void> {
            *into = co_await engine->run(std::move(request));
        };
        spawn(services.time.executor, body(engine, std::move(request), &outcome));
        settle();
    }
    // Stays empty until a run started by begin finishes. Tests compare it after settle or advance.
    std::optional<ExecutionOutcome> outcome;

    // Each call saves a fresh random id, so repeated names still make distinct macros. The
    // returned copy lets a test change the steps and save again under the same id.
    UserMacro macro(std::string name, std::vector<MacroStep> steps) {
        UserMacro m{.id = UUID::random(), .name = std::move(name), .steps = std::move(steps)};
        engine->saveMacro(m);
        return m;
    }
    // Same as macro, for chains. The order of uids is the order the plan places the plug-ins.
    PluginChain chain(std::string name, std::vector<std::string> uids) {
        PluginChain c{.id = UUID::random(), .name = std::move(name), .uids = std::move(uids)};
        engine->saveChain(c);
        return c;
    }

    // Returns every request the fake script recorded since start, in the order sent, filtered to
    // one op. Tests count these to see how many commands or inserts went out.
    std::vector<FakeScript::Request> sentOps(ScriptProtocol::Op op) const {
        std::vector<FakeScript::Request> found;
        for (const auto& request : services.script.requests())
            if (request.op == op) found.push_back(request);
        return found;
    }
    // cancel and cancelTags share an op; only cancelTags names tags.
    std::vector<FakeScript::Request> cancels(bool naming) const {
        // With naming true this yields drops of specific queued tags. With false it yields
        // whole-sequence cancels, such as the stop hotkey causes.
        std::vector<FakeScript::Request> found;
        for (const auto& request : sentOps(ScriptProtocol::Op::cancel))
            if (request.cancelTags.has_value() == naming) found.push_back(request);
        return found;
    }
    // Keeps every text shown under the id, in the order shown, including toasts later replaced or
    // dismissed, because the presenter's list holds them all.
    std::vector<std::string> toastTexts(std::string_view id) const {
        std::vector<std::string> texts;
        for (const auto& toast : presenter->toasts)
            if (toast.id == id) texts.push_back(toast.text);
        return texts;
    }
    // Returns an empty string when the id never showed, so a missing toast reads as a text
    // mismatch.
    std::string lastToast(std::string_view id) const {
        const auto texts = toastTexts(id);
        return texts.empty() ? std::string() : texts.back();
    }
};

// Defaults to one run with the palette origin, which the tests later expect to find on lastRun.
ExecutionRequest request(ItemRef ref, std::int64_t times = 1,
                         ExecutionRequest::Origin origin = ExecutionRequest::Origin::palette(std::nullopt, {})) {
    return ExecutionRequest{.ref = std::move(ref), .times = times, .origin = std::move(origin)};
}

// Folds planning into one comparable string: "planned" on success, or "code: text" from the
// PlanFailure. The guard defaults to the rig's track uid. As the rows show, nullopt and "" both
// stand for no selected track. The title comes from engine.title, so failure texts use the item's
// own name.
std::string planFailure(PaletteEngine& engine, const ExecutionRequest& request,
                        std::optional<std::string> guard = "track-1") {
    try {
        engine.makePlan(request, engine.title(request.ref), guard);
        return "planned";
    } catch (const PlanFailure& failure) {
        return std::string(toString(failure.code())) + ": " + failure.text();
    }
}

// Reads each step's plug-in placement. It suits only plans whose steps are all plug-in inserts, as
// chain plans are.
std::vector<PluginPlacement> placements(const ExecutionPlan& plan) {
    std::vector<PluginPlacement> found;
    for (const auto& step : plan.steps) found.push_back(step.request()->as<ScriptRequest::PluginSet>()->placement);
    return found;
}

// --- Plans -----------------------------------------------------------------------

TEST(PaletteEnginePlanningTest, AChainPlacesItsPlugInsFromItsBase) {
    RunRig rig;
    const auto chain = rig.chain("Vocal", {reverence, compressor, reverence});
    using P = PluginPlacement;
    // Only the first plug-in takes the requested placement; the rest follow from it. With three
    // uids, ifEmpty(3) becomes slots 3, 4 and 5. replace(3) replaces slot 3 only, and the next two
    // go ifEmpty into 4 and 5. No placement and firstGap both turn into afterLast for every
    // plug-in.
    const struct {
        const char* name;
        std::optional<P> requested;
        std::vector<P> expected;
    } rows[] = {
        {"if empty", P::ifEmpty(3), {P::ifEmpty(3), P::ifEmpty(4), P::ifEmpty(5)}},
        {"replace", P::replace(3), {P::replace(3), P::ifEmpty(4), P::ifEmpty(5)}},
        {"no placement", std::nullopt, {P::afterLast(), P::afterLast(), P::afterLast()}},
        {"first gap", P::firstGap(), {P::afterLast(), P::afterLast(), P::afterLast()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExecutionRequest r = request(ItemRef::chain(chain.id));
        r.placement = row.requested;
        // The title argument is passed but the plan takes the chain's own name, so "Vocal" is
        // expected.
        const auto plan = rig.engine->makePlan(r, "ignored", "track-1");
        EXPECT_EQ(plan.kind, ExecutionPlan::Kind::chain);
        EXPECT_EQ(plan.title, "Vocal");
        EXPECT_TRUE(plan.isSequential);
        EXPECT_EQ(placements(plan), row.expected);
        EXPECT_EQ(plan.steps[1].title, compressor) << "no plug-in list: the uid names it";
    }
}

TEST(PaletteEnginePlanningTest, RequestsThatCannotBePlannedSayWhy) {
    RunRig rig;
    const auto chain = rig.chain("Vocal", {reverence, compressor, reverence});
    const auto empty = rig.chain("Nothing", {});
    const auto unknownPlugin = rig.chain("Stale", {reverence, "00000000000000000000000000000001"});
    const auto slotsFrom = [&](PluginPlacement placement) {
        ExecutionRequest r = request(ItemRef::chain(chain.id));
        r.placement = placement;
        return r;
    };
    const auto insert = [&](PluginPlacement placement) {
        ExecutionRequest r = request(ItemRef::plugin(compressor));
        r.placement = placement;
        return r;
    };
    // replace(huge) puts the next plug-ins past the int64 maximum. That case must end as
    // noFreeSlot, not wrap to a small slot.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // The rows show insert slots are valid from 0 to 127. For example, ifEmpty(126) for three
    // plug-ins needs 126, 127 and 128, so it fails. Slot 128 and slot -1 fail on their own. An
    // empty chain reports apiUnavailable, not noFreeSlot. A chain with an unknown uid still plans,
    // since there is no plug-in list to check it against.
    const struct {
        const char* name;
        ExecutionRequest request;
        std::optional<std::string> guard;
        std::string expected;
    } rows[] = {
        {"plug-in without a track", request(ItemRef::plugin(compressor)), std::nullopt,
         std::string("noTrack: Could not run ") + compressor + ": Select a track first."},
        {"chain without a track", request(ItemRef::chain(chain.id)), "",
         "noTrack: Could not run Vocal: Select a track first."},
        {"chain past the last slot", slotsFrom(PluginPlacement::ifEmpty(126)), "track-1",
         "noFreeSlot: Could not run Vocal: There is no free insert slot left."},
        {"chain whose slots overflow", slotsFrom(PluginPlacement::replace(huge)), "track-1",
         "noFreeSlot: Could not run Vocal: There is no free insert slot left."},
        {"plug-in at slot 128", insert(PluginPlacement::ifEmpty(128)), "track-1",
         std::string("noFreeSlot: Could not run ") + compressor + ": There is no free insert slot left."},
        {"plug-in at a negative slot", insert(PluginPlacement::replace(-1)), "track-1",
         std::string("noFreeSlot: Could not run ") + compressor + ": There is no free insert slot left."},
        {"slot action past 127", request(ItemRef::slot(SlotAction::toggleBypass, 500)), "track-1",
         "noFreeSlot: Could not run Bypass Slot 500: There is no free insert slot left."},
        {"empty chain", request(ItemRef::chain(empty.id)), "track-1", "apiUnavailable: Nothing has no plug-ins."},
        {"any uid plans without a plug-in list", request(ItemRef::chain(unknownPlugin.id)), "track-1", "planned"},
        {"deleted chain", request(ItemRef::chain(UUID::random())), "track-1",
         "unknownId: Plug-in chain no longer exists"},
        {"command the script lacks", request(ItemRef::command("Edit", "Nothing")), "track-1",
         "unknownId: Could not run Nothing: Reload the MIDI Remote scripts to use it."},
        {"app action", request(ItemRef::app(AppAction::openSettings)), "track-1",
         "apiUnavailable: " + SearchIndexFactory::title(AppAction::openSettings)},
    };
    // SCOPED_TRACE tags any failing row with its name.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(planFailure(*rig.engine, row.request, row.guard), row.expected);
    }
}

// Traced: One runs redo, a 20000 ms wait, then Two. Two runs a 0 ms wait, then Three. Three runs
// Four twice, and Four runs undo. That gives five steps: redo, wait, wait, undo, undo.
TEST(PaletteEnginePlanningTest, MacrosNestFourLevelsAndNotFiveNorIntoThemselves) {
    RunRig rig;
    auto level4 = rig.macro("Four", {MacroStep::item(ItemRef::command(undo), 1)});
    auto level3 = rig.macro("Three", {MacroStep::item(ItemRef::macro(level4.id), 2)});
    auto level2 = rig.macro("Two", {MacroStep::wait(0), MacroStep::item(ItemRef::macro(level3.id), 1)});
    auto level1 = rig.macro("One", {MacroStep::item(ItemRef::command(redo), 1), MacroStep::wait(20000),
                                    MacroStep::item(ItemRef::macro(level2.id), 1)});
    const auto plan = rig.engine->makePlan(request(ItemRef::macro(level1.id)), "One", std::nullopt);
    EXPECT_EQ(plan.kind, ExecutionPlan::Kind::macro);
    ASSERT_EQ(plan.steps.size(), 5u) << "redo, wait, wait, undo twice";
    // The 20000 ms wait comes out as 10000, so a pause is capped at that length.
    EXPECT_EQ(std::get<ExecutionPlan::Wait>(plan.steps[1].action).milliseconds, 10000);
    EXPECT_EQ(plan.steps[4].title, "Undo");

    // Hanging Five under Four makes a fifth level. The error names step 3 of One, the item that
    // leads down to it.
    auto level5 = rig.macro("Five", {MacroStep::item(ItemRef::command(undo), 1)});
    level4.steps.push_back(MacroStep::item(ItemRef::macro(level5.id), 1));
    rig.engine->saveMacro(level4);
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(level1.id))),
              "apiUnavailable: Step 3: macros nest more than 4 levels deep");

    // Three now calls One, closing a loop. Five is taken back out first, so the depth error cannot
    // hide the self-reference. Both macros are saved again, because planning reads the saved
    // copies.
    level3.steps.push_back(MacroStep::item(ItemRef::macro(level1.id), 1));
    level4.steps.pop_back();
    rig.engine->saveMacro(level4);
    rig.engine->saveMacro(level3);
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(level1.id))), "apiUnavailable: Step 3: One runs itself");
}

TEST(PaletteEnginePlanningTest, AMacroPlansTenThousandStepsAndNoMore) {
    RunRig rig;
    const auto commands = [](std::size_t count) {
        return std::vector<MacroStep>(count, MacroStep::item(ItemRef::command(undo), 1));
    };
    const auto full = rig.macro("Full", commands(10000));
    // Exactly 10000 steps plans, 10001 does not. The request's times also count: 5000 steps run 3
    // times makes 15000, which is over the budget.
    EXPECT_EQ(rig.engine->makePlan(request(ItemRef::macro(full.id)), "Full", std::nullopt).steps.size(), 10000u);
    const auto over = rig.macro("Over", commands(10001));
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(over.id))),
              "apiUnavailable: Over runs more than 10000 steps.");
    const auto half = rig.macro("Half", commands(5000));
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(half.id), 3)),
              "apiUnavailable: Half runs more than 10000 steps.");
}

// Four levels of 99-fold repetition over steps that add nothing would be
// walked some 10^10 times; every visited step counts against the budget.
TEST(PaletteEnginePlanningTest, NestedMacrosThatAddNothingStillSpendTheBudget) {
    RunRig rig;
    const auto hollow = rig.chain("Hollow", {});
    // The Hollow chain has no plug-ins, so each of Bottom's 10000 steps expands to nothing. The
    // plan still fails on the budget rather than walking every level.
    const auto bottom =
        rig.macro("Bottom", std::vector<MacroStep>(10000, MacroStep::item(ItemRef::chain(hollow.id), 1)));
    const auto third = rig.macro("Third", {MacroStep::item(ItemRef::macro(bottom.id), 99)});
    const auto second = rig.macro("Second", {MacroStep::item(ItemRef::macro(third.id), 99)});
    const auto top = rig.macro("Top", {MacroStep::item(ItemRef::macro(second.id), 99)});
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(top.id))),
              "apiUnavailable: Top runs more than 10000 steps.");
    // A macro whose only step expands to nothing reports "has no steps". Run directly, an empty
    // chain reports "has no plug-ins" instead.
    const auto alone = rig.macro("Alone", {MacroStep::item(ItemRef::chain(hollow.id), 1)});
    EXPECT_EQ(planFailure(*rig.engine, request(ItemRef::macro(alone.id))), "apiUnavailable: Alone has no steps.");
}

// Each of three levels running the next 10,000 times would make 10^12
// checks; the check stops at the levels and the budget a plan has.
TEST(PaletteEnginePlanningTest, TheRepeatCheckOfAWideMacroTreeEnds) {
    RunRig rig;
    const auto leaf = rig.macro("Leaf", {MacroStep::slot(SlotAction::toggleOn, 1)});
    // Each level holds 10000 steps that all call the next level, so Top's full expansion is far
    // over the step budget.
    auto wide = [&](const char* name, UUID next) {
        return rig.macro(name, std::vector<MacroStep>(10000, MacroStep::item(ItemRef::macro(next), 1)));
    };
    const auto third = wide("Third", leaf.id);
    const auto second = wide("Second", third.id);
    const auto top = wide("Top", second.id);
    // Top is not repeatable, while the single-slot Leaf is. The test finishing at all shows the
    // check stops early instead of visiting every step.
    EXPECT_FALSE(rig.engine->isRepeatable(ItemRef::macro(top.id)));
    EXPECT_TRUE(rig.engine->isRepeatable(ItemRef::macro(leaf.id)));
}

TEST(PaletteEnginePlanningTest, MissingInsertSlotsCountFromThePlacement) {
    // Slots 0 to 8 are listed, with 0, 1, 2 and 5 occupied, so 3, 4, 6, 7 and 8 are empty.
    std::vector<ScriptSlotList::Slot> slots;
    for (std::int64_t index = 0; index <= 8; ++index)
        slots.push_back({.index = index, .isEmpty = !(index == 0 || index == 1 || index == 2 || index == 5)});
    using P = PluginPlacement;
    const struct {
        const char* name;
        std::int64_t count;
        P placement;
        std::int64_t missing;
    } rows[] = {
        {"after the last", 4, P::afterLast(), 1},
        {"first gap", 4, P::firstGap(), 0},
        {"if empty across an occupied slot", 3, P::ifEmpty(4), 1},
        {"if empty past the last slot", 3, P::ifEmpty(7), 1},
        {"replace counts its own slot", 2, P::replace(5), 0},
        {"far past the end", 3, P::ifEmpty(std::numeric_limits<std::int64_t>::max() - 1), 3},
    };
    // Traced: afterLast for 4 starts after slot 5 and finds only 6, 7 and 8, so 1 is missing.
    // firstGap has five empty slots for 4, so none is missing. ifEmpty(4) for 3 covers 4, 5 and 6,
    // and 5 is occupied, so 1 is missing. ifEmpty(7) covers 7, 8 and an unlisted 9, so 1 is
    // missing. replace(5) for 2 counts slot 5 itself plus empty 6, so none is missing. Near the
    // int64 maximum, all 3 are missing and nothing overflows.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(missingInsertSlots(slots, row.count, row.placement), row.missing);
    }
    EXPECT_EQ(missingInsertSlots({{.index = 0, .isEmpty = false}}, 4, P::afterLast()), 0) << "no insert slots listed";
}

// --- Running ---------------------------------------------------------------------

TEST(PaletteEngineExecutionTest, TimesAreHeldWithinOneTo99) {
    // Pairs of requested times and run ops sent. Zero and negative times run once, and 150 is held
    // to 99.
    const std::pair<std::int64_t, std::size_t> rows[] = {{0, 1}, {-5, 1}, {1, 1}, {3, 3}, {150, 99}};
    for (const auto& [times, sent] : rows) {
        SCOPED_TRACE(times);
        // A fresh rig per row keeps each row's sent ops apart.
        RunRig rig;
        EXPECT_EQ(rig.run(request(ItemRef::command(undo), times)), ExecutionOutcome::done());
        EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), sent);
    }
}

TEST(PaletteEngineExecutionTest, ARepeatedCommandShowsItsProgressAsAnswersSettle) {
    RunRig rig;
    std::vector<std::optional<SequenceProgress>> seen;
    // Records the sequence progress at each execution change, so the first and last notices can be
    // checked.
    rig.engine->addObserver([&](EngineChange change) {
        if (change.contains(EngineChange::execution())) seen.push_back(rig.engine->sequence());
    });
    EXPECT_EQ(rig.run(request(ItemRef::command(undo), 3)), ExecutionOutcome::done());

    std::vector<std::string> steps;
    // Each toast text is cut at " · " so only the "title step/total" part is compared. 3/3 appears
    // twice because the final notice repeats the count before the toast is dismissed.
    for (const auto& text : rig.toastTexts(Toast::sequenceID)) steps.push_back(text.substr(0, text.find(" · ")));
    EXPECT_EQ(steps, (std::vector<std::string>{"Undo 1/3", "Undo 2/3", "Undo 3/3", "Undo 3/3"}));
    EXPECT_FALSE(rig.presenter->toast(Toast::sequenceID)) << "dismissed at the end";
    // The run holds one system activity under this reason and releases it at the end, leaving none
    // active.
    EXPECT_EQ(rig.services.system->activityReasons, std::vector<std::string>{"Vexmoor sequence"});
    EXPECT_EQ(rig.services.system->activeActivities(), 0);
    EXPECT_EQ(rig.lastToast(Toast::resultID), "✓ Undo");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (SequenceProgress{.title = "Undo", .step = 1, .total = 3}));
    EXPECT_EQ(seen.back(), std::nullopt) << "the last notice comes after the run ended";
}

// A macro's progress carries the macro's name and counts the steps it
// runs: a step run twice counts twice, a nested macro's steps each count,
// and every round of a repeated macro adds its own.
TEST(PaletteEngineExecutionTest, AMacroCountsTheStepsItRuns) {
    RunRig rig;
    const auto inner =
        rig.macro("Inner", {MacroStep::item(ItemRef::command(redo), 1), MacroStep::item(ItemRef::command(undo), 1)});
    // Traced: undo run twice is 2 steps, the wait is 1, and Inner adds redo and undo for 2 more,
    // giving 5 in total. Two rounds give 10.
    const auto macro = rig.macro("Tidy", {MacroStep::item(ItemRef::command(undo), 2), MacroStep::wait(0),
                                          MacroStep::item(ItemRef::macro(inner.id), 1)});
    const auto progressOf = [&](std::int64_t times) {
        std::vector<std::string> seen;
        const auto token = rig.engine->addObserver([&](EngineChange change) {
            const auto progress = rig.engine->sequence();
            if (!change.contains(EngineChange::execution()) || !progress) return;
            std::string text = std::to_string(progress->step) + "/" + std::to_string(progress->total);
            // Consecutive notices can carry the same count, so only changes are kept.
            if (seen.empty() || seen.back() != text) seen.push_back(text);
            EXPECT_EQ(progress->title, "Tidy");
        });
        EXPECT_EQ(rig.run(request(ItemRef::macro(macro.id), times)), ExecutionOutcome::done());
        // The observer captures `seen` by reference, so it is removed before `seen` goes out of
        // scope.
        rig.engine->removeObserver(token);
        return seen;
    };
    EXPECT_EQ(progressOf(1), (std::vector<std::string>{"1/5", "2/5", "3/5", "4/5", "5/5"}));
    EXPECT_EQ(progressOf(2), (std::vector<std::string>{"1/10", "2/10", "3/10", "4/10", "5/10", "6/10", "7/10", "8/10",
                                                       "9/10", "10/10"}));

    // A failure names the step in the same count: the nested macro's
    // second command is the fifth step run.
    int answered = 0;
    // The fourth run op fails. The wait is not a run op but still counts as a step, so the failure
    // is step 5. The outcome keeps the script's own text "no selection", while the toast shows the
    // engine's message for noTrack.
    rig.services.script.setAnswer(ScriptProtocol::Op::run, [&](const FakeScript::Request& r) {
        if (++answered == 4) return std::vector<Json>{FakeScript::error(r.tag, "noTrack", "no selection")};
        return std::vector<Json>{FakeScript::done(*r.tag)};
    });
    EXPECT_EQ(rig.run(request(ItemRef::macro(macro.id))),
              ExecutionOutcome::failed(PaletteErrorCode::noTrack, "no selection"));
    EXPECT_EQ(rig.lastToast(Toast::resultID), "Tidy stopped at step 5/5: Select a track first.");
}

TEST(PaletteEngineExecutionTest, AnInsertedPlugInNamesTrackAndSlot) {
    RunRig rig;
    // Every insert answers done and reports slot 4, which the outcome and the toast then carry.
    rig.services.script.setAnswer(ScriptProtocol::Op::pluginSet, [](const FakeScript::Request& r) {
        return std::vector<Json>{FakeScript::done(*r.tag, true, 4)};
    });
    EXPECT_EQ(rig.run(request(ItemRef::plugin(compressor))), ExecutionOutcome::done(4));
    EXPECT_EQ(rig.lastToast(Toast::resultID), std::string("✓ ") + compressor + " → Bass · slot 4");

    // A replacing insert adds an undo hint to the toast.
    ExecutionRequest replacing = request(ItemRef::plugin(compressor));
    replacing.placement = PluginPlacement::replace(4);
    EXPECT_EQ(rig.run(replacing), ExecutionOutcome::done(4));
    EXPECT_EQ(rig.lastToast(Toast::resultID),
              std::string("✓ ") + compressor + " → Bass · slot 4 · Undo MixConsole Step undoes it");
    EXPECT_EQ(rig.engine->lastRun()->request.placement, std::nullopt) << "a replacement never becomes the last run";
}

// A macro of three commands whose second answer is a failure while the
// third still waits in the script's queue.
TEST(PaletteEngineExecutionTest, AFailedStepStopsTheMacroAndDropsWhatIsQueued) {
    // Each row gives an error code, the toast text expected for it, and whether the third queued
    // run gets dropped. For a noTrack failure it is dropped; for a timeout it is not.
    const struct {
        const char* code;
        std::string message;
        bool dropsQueued;
    } rows[] = {
        {"noTrack", "Select a track first.", true},
        {"timeout", EngineMessages::describe(PaletteErrorCode::timeout).text, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        RunRig rig;
        const auto macro =
            rig.macro("Tidy", {MacroStep::item(ItemRef::command(undo), 1), MacroStep::item(ItemRef::command(redo), 1),
                               MacroStep::item(ItemRef::command(undo), 1)});
        int answered = 0;
        rig.services.script.setAnswer(ScriptProtocol::Op::run, [&](const FakeScript::Request& r) {
            if (++answered == 2) return std::vector<Json>{FakeScript::error(r.tag, row.code, "no selection")};
            return std::vector<Json>{FakeScript::done(*r.tag)};
        });
        // hold keeps the script's answers back, so all three runs go out before any answer
        // arrives. The two answerNext calls then deliver undo's done and redo's error.
        rig.services.script.hold();
        rig.begin(request(ItemRef::macro(macro.id)));
        const auto runs = rig.sentOps(ScriptProtocol::Op::run);
        ASSERT_EQ(runs.size(), 3u) << "pipelined";
        rig.services.script.answerNext();
        rig.services.script.answerNext();
        rig.settle();

        const auto code = *fromString<PaletteErrorCode>(row.code);
        EXPECT_EQ(rig.outcome, ExecutionOutcome::failed(code, "no selection"));
        EXPECT_EQ(rig.lastToast(Toast::resultID), "Tidy stopped at step 2/3: " + row.message);
        // A noTrack failure drops exactly the third run's tag. A timeout sends no drop.
        const auto drops = rig.cancels(true);
        if (row.dropsQueued) {
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(drops[0].cancelTags, std::vector<ScriptTag>{*runs[2].tag});
        } else {
            EXPECT_TRUE(drops.empty());
        }
        // release lets the held answers through, so nothing stays pending when the rig goes away.
        rig.services.script.release();
        rig.settle();
    }
}

TEST(PaletteEngineExecutionTest, AChainStoppedAtItsSecondPlugInSaysSoWithoutItsName) {
    RunRig rig;
    const auto chain = rig.chain("Vocal", {reverence, compressor, reverence});
    int answered = 0;
    // The second insert fails. Inserts go out one at a time, so the third is never sent. The toast
    // says "Chain stopped at 2/3" and leaves out the chain's name.
    rig.services.script.setAnswer(ScriptProtocol::Op::pluginSet, [&](const FakeScript::Request& r) {
        if (++answered == 2) return std::vector<Json>{FakeScript::error(r.tag, "pluginRejected")};
        return std::vector<Json>{FakeScript::done(*r.tag, true, answered)};
    });
    const auto outcome = rig.run(request(ItemRef::chain(chain.id)));
    ASSERT_EQ(outcome.kind(), ExecutionOutcome::Kind::failed) << outcome.description();
    EXPECT_EQ(outcome.as<ExecutionOutcome::Failed>()->code, PaletteErrorCode::pluginRejected);
    EXPECT_EQ(rig.lastToast(Toast::resultID), "Chain stopped at 2/3: Cubase did not accept the plug-in.");
    EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::pluginSet).size(), 2u) << "one at a time";
}

TEST(PaletteEngineExecutionTest, AChainLackingFreeSlotsIsNotStarted) {
    RunRig rig;
    const auto chain = rig.chain("Vocal", {reverence, compressor, reverence});
    // The slots answer lists 1 to 4 with only slot 3 empty. The engine checks this before any
    // insert, so the run fails noFreeSlot and no pluginSet is sent.
    rig.services.script.setAnswer(ScriptProtocol::Op::slots, [](const FakeScript::Request& r) {
        Json slots = Json::array();
        for (int index = 1; index <= 4; ++index) slots.push_back({{"index", index}, {"isEmpty", index != 3}});
        return std::vector<Json>{{{"t", "slots"}, {"tag", r.tag->rawValue()}, {"slots", slots}},
                                 FakeScript::done(*r.tag)};
    });
    EXPECT_EQ(rig.run(request(ItemRef::chain(chain.id))), ExecutionOutcome::failed(PaletteErrorCode::noFreeSlot));
    EXPECT_EQ(rig.lastToast(Toast::resultID), "Could not run Vocal: Needs 2 more free slots");
    EXPECT_TRUE(rig.sentOps(ScriptProtocol::Op::pluginSet).empty());
}

TEST(PaletteEngineExecutionTest, APauseLastsItsTimeUnlessTheSequenceIsCancelled) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "waited out");
        RunRig rig;
        const auto macro = rig.macro("Slow", {MacroStep::item(ItemRef::command(undo), 1), MacroStep::wait(5000),
                                              MacroStep::item(ItemRef::command(redo), 1)});
        // The run is in its 5000 ms pause once begin returns. While a sequence exists, the stop
        // hotkey is registered.
        rig.begin(request(ItemRef::macro(macro.id)));
        ASSERT_TRUE(rig.engine->sequences().front()->isPausing());
        EXPECT_TRUE(rig.engine->registeredHotKeys().contains(PaletteEngine::stopHotKeyID)) << "while it runs";
        // At 4999 ms only undo has gone out. Cancelling then sends one whole-sequence cancel, and
        // redo never goes out. Waiting the last millisecond sends redo and ends the run done.
        rig.advance(std::chrono::milliseconds(4999));
        EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 1u);
        if (cancelled) {
            rig.engine->cancelSequence();
            rig.settle();
            EXPECT_EQ(rig.outcome, ExecutionOutcome::cancelled());
            EXPECT_EQ(rig.cancels(false).size(), 1u);
            EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 1u);
            EXPECT_EQ(rig.lastToast(Toast::resultID), "Slow stopped");
        } else {
            rig.advance(std::chrono::milliseconds(1));
            EXPECT_EQ(rig.outcome, ExecutionOutcome::done());
            EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 2u);
        }
        // In both branches the sequence is gone and the stop hotkey is unregistered.
        EXPECT_TRUE(rig.engine->sequences().empty());
        EXPECT_FALSE(rig.engine->registeredHotKeys().contains(PaletteEngine::stopHotKeyID)) << "once it ended";
    }
}

TEST(PaletteEngineExecutionTest, TheStopHotKeyCancelsARunningSequenceAndNothingElse) {
    RunRig rig;
    // With no sequence running, cancelSequence sends nothing.
    rig.engine->cancelSequence();
    EXPECT_TRUE(rig.cancels(false).empty()) << "no sequence, nothing sent";

    const auto macro = rig.macro("Slow", {MacroStep::wait(5000), MacroStep::item(ItemRef::command(undo), 1)});
    rig.begin(request(ItemRef::macro(macro.id)));
    // The press lands during the leading pause, so the run ends cancelled before its undo is sent.
    rig.services.hotKeys->press(rig.engine->settings().stopHotkey);
    rig.settle();
    EXPECT_EQ(rig.outcome, ExecutionOutcome::cancelled());
    EXPECT_TRUE(rig.sentOps(ScriptProtocol::Op::run).empty());
}

TEST(PaletteEngineExecutionTest, CubaseQuittingStopsASequenceWithCubaseQuit) {
    RunRig rig;
    const auto macro = rig.macro("Slow", {MacroStep::item(ItemRef::command(undo), 1), MacroStep::wait(5000),
                                          MacroStep::item(ItemRef::command(redo), 1)});
    rig.begin(request(ItemRef::macro(macro.id)));
    // The host quits during the pause. The run fails with cubaseQuit, reported at step 2/3, the
    // wait.
    rig.services.monitor->quit(42);
    rig.settle();
    EXPECT_EQ(rig.outcome, ExecutionOutcome::failed(PaletteErrorCode::cubaseQuit));
    EXPECT_EQ(rig.lastToast(Toast::resultID),
              "Slow stopped at step 2/3: " + EngineMessages::describe(PaletteErrorCode::cubaseQuit).text);
}

TEST(PaletteEngineExecutionTest, ACancelledCallerEndsTheRunCancelled) {
    RunRig rig;
    const auto macro = rig.macro("Slow", {MacroStep::item(ItemRef::command(undo), 1), MacroStep::wait(5000),
                                          MacroStep::item(ItemRef::command(redo), 1)});
    // spawnShared gives a handle that can cancel the task awaiting run.
    auto running = spawnShared(rig.services.time.executor, rig.engine->run(request(ItemRef::macro(macro.id))));
    rig.settle();
    ASSERT_EQ(rig.engine->sequences().size(), 1u);
    // Cancelling the caller ends the sequence and releases the activity. Six seconds later, past
    // the 5000 ms pause, redo has still not been sent.
    running.cancel();
    rig.settle();
    EXPECT_TRUE(rig.engine->sequences().empty());
    EXPECT_EQ(rig.services.system->activeActivities(), 0);
    rig.advance(std::chrono::seconds(6));
    EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 1u) << "nothing sent after the pause";
}

// --- After a run -----------------------------------------------------------------

TEST(PaletteEngineExecutionTest, LearningLinksARunToOneAtMost300SecondsBefore) {
    // A run links to the previous one as `prev` only if the gap is 300 s or less: 300 links, 301
    // does not.
    const std::pair<int, bool> rows[] = {{300, true}, {301, false}};
    for (const auto& [seconds, linked] : rows) {
        SCOPED_TRACE(seconds);
        RunRig rig;
        rig.run(request(ItemRef::command(undo)));
        rig.services.time.clock().advance(std::chrono::seconds(seconds));
        rig.run(request(ItemRef::command(redo)));
        // flush makes the store write its event log, so the file read next holds both events.
        rig.engine->usageStore().flush();
        const auto log = fileio::readWholeFile(rig.services.home.paths().usageEvents());
        const auto events = UsageLog::events(log.data);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].prev, linked ? std::optional(ItemRef::command(undo)) : std::nullopt);
    }
}

// The palette and the control socket keep the learning model the engine
// handed out and read it on other threads: a run learns into a model of its
// own and leaves every model handed out as it was.
TEST(PaletteEngineExecutionTest, ARunLeavesTheLearningModelsHandedOutAsTheyWere) {
    RunRig rig;
    PaletteEngineAPI& api = *rig.engine;
    std::vector<std::pair<std::shared_ptr<const LearningModel>, LearningModel>> handedOut;
    // Each of the three rounds takes the shared model, copies its value, then runs twice. That
    // makes 6 runs, and the last model was taken after 4 of them, so it shows seq 4.
    for (const CommandKey& key : {undo, redo, undo}) {
        const auto held = api.sharedLearning();
        handedOut.emplace_back(held, *held);
        rig.run(request(ItemRef::command(key)));
        // Not handed out: the next run may learn into it.
        rig.run(request(ItemRef::command(key)));
    }
    // Every model handed out still equals the copy taken when it was handed out.
    for (const auto& [held, asHandedOut] : handedOut) EXPECT_EQ(*held, asHandedOut);
    EXPECT_EQ(handedOut.back().first->seq(), 4);
    EXPECT_EQ(api.learning().seq(), 6);
    EXPECT_EQ(api.sharedLearning()->seq(), 6);
}

TEST(PaletteEngineExecutionTest, TheSnapshotIsSavedFiveSecondsAfterTheLastRun) {
    RunRig rig;
    const auto snapshot = rig.services.home.paths().usageSnapshot();
    // Runs happen at 0, 1 and 2 s, and the loop ends at 3 s. The save comes 5 s after the last
    // run, at 7 s. So at 6.999 s the snapshot is still the one from load, and at 7 s it holds all
    // three events.
    for (int i = 0; i < 3; ++i) {
        rig.run(request(ItemRef::command(undo)));
        rig.advance(std::chrono::seconds(1));
    }
    // The store writes one when it loads; the runs' one holds their events.
    const auto savedEvents = [&] { return LearningModel::fromSnapshot(fileio::readWholeFile(snapshot).data).seq(); };
    rig.advance(std::chrono::milliseconds(3999));
    EXPECT_EQ(savedEvents(), 0);
    rig.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(savedEvents(), 3);
}

TEST(PaletteEngineExecutionTest, WhatBecomesTheLastRunAndRunsAgain) {
    RunRig rig;
    // With no last run, runAgain yields nullopt instead of an outcome.
    EXPECT_EQ(rig.complete(rig.engine->runAgain()), std::nullopt) << "nothing to repeat yet";
    // A run from the cli origin is not stored as the last run.
    rig.run(request(ItemRef::command(undo), 1, ExecutionRequest::Origin::cli()));
    EXPECT_FALSE(rig.engine->lastRun()) << "the tool's runs are not remembered";
    rig.run(request(ItemRef::command(redo), 2));
    ASSERT_TRUE(rig.engine->lastRun());
    const Date first = rig.engine->lastRun()->date;
    rig.services.time.clock().advance(std::chrono::seconds(10));
    // runAgain repeats redo twice. With the earlier undo and redo runs, that makes 1 + 2 + 2 = 5
    // run ops.
    EXPECT_EQ(rig.complete(rig.engine->runAgain()), ExecutionOutcome::done());
    EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 5u);
    EXPECT_EQ(rig.engine->lastRun()->request.origin, ExecutionRequest::Origin::palette(std::nullopt, {}));
    EXPECT_GT(rig.engine->lastRun()->date, first) << "only the date moves";

    // The slot clear runs, but the last run stays redo.
    rig.run(request(ItemRef::slot(SlotAction::clear, 2)));
    EXPECT_EQ(rig.engine->lastRun()->request.ref, ItemRef::command(redo)) << "clearing a slot is not repeated";
}

TEST(PaletteEngineExecutionTest, QuickActionsAndRunAgainHotKeysRunAndRecord) {
    RunRig rig;
    const KeyCombo quick{.keyCode = 0x12, .modifiers = KeyModifiers::control()};
    const KeyCombo again{.keyCode = 0x13, .modifiers = KeyModifiers::control()};
    // Two control-modified combos are bound: one to a quick action that runs undo twice, one to
    // run again.
    rig.engine->updateSettings([&](Settings& settings) {
        settings.runAgainHotkey = again;
        settings.quickActions = {QuickAction{.id = UUID::random(),
                                             .hotkey = quick,
                                             .action = QuickAction::Run{.ref = ItemRef::command(undo), .times = 2}}};
    });
    // With recording on, both the quick action and its repeat are recorded as steps that keep
    // times 2.
    rig.engine->startMacroRecording();
    rig.services.hotKeys->press(quick);
    rig.settle();
    EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 2u);
    // Run again repeats the quick action's run, taking the run ops from 2 to 4.
    rig.services.hotKeys->press(again);
    rig.settle();
    EXPECT_EQ(rig.sentOps(ScriptProtocol::Op::run).size(), 4u);
    EXPECT_EQ(rig.engine->recordingSteps(), (std::vector<MacroStep>{MacroStep::item(ItemRef::command(undo), 2),
                                                                    MacroStep::item(ItemRef::command(undo), 2)}));
}

TEST(PaletteEngineExecutionTest, AnAppActionRunsWithoutTheScriptAndLeavesNoTrace) {
    // A plain EngineRig is used, with no host marked running, because an app action needs no
    // script.
    EngineRig rig;
    auto& engine = rig.start();
    std::vector<std::optional<std::string>> tabs;
    // The openSettings hook records each tab it is asked to open, so the test can count its calls.
    engine.setAppHooks({.openSettings = [&](std::optional<std::string> tab) { tabs.push_back(tab); }});
    engine.startMacroRecording();
    // The run calls the hook once. It shows no toast, sets no last run and records no step.
    EXPECT_EQ(rig.complete(engine.run(request(ItemRef::app(AppAction::openSettings)))), ExecutionOutcome::done());
    EXPECT_EQ(tabs.size(), 1u);
    EXPECT_TRUE(rig.presenter->toasts.empty());
    EXPECT_FALSE(engine.lastRun());
    EXPECT_EQ(engine.recordingSteps(), std::vector<MacroStep>{});
}

TEST(PaletteEngineExecutionTest, WithoutAScriptTheRunSaysWhatTheConnectionLacks) {
    EngineRig rig;
    rig.cubaseRunning();
    // The fake script does not answer pings, so the engine starts but does not reach connected.
    rig.services.script.answersPings = false;
    auto& engine = rig.start();
    // The run fails notConnected. Its toast text comes from the message for the engine's current
    // connection status.
    const auto outcome = rig.complete(engine.run(request(ItemRef::command(undo))));
    EXPECT_EQ(outcome, ExecutionOutcome::failed(PaletteErrorCode::notConnected));
    const auto message = EngineMessages::describe(engine.status().connection);
    EXPECT_EQ(rig.presenter->toasts.back().text, "Could not run Undo: " + message.text);
}

}  // namespace
}  // namespace vexmoor
