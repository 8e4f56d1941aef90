/*
 * Tests how the palette engine's link to the Cubase-side script moves between connection states as
 * the rig feeds it hello, pong, bye and context messages, advances a fake clock, and launches or
 * quits fake Cubase processes. Most cases use QuietScript, whose fake script stays silent until
 * the test calls scriptSends, so the effect of each message can be checked on its own. The fake
 * script logs every request, and sent() reads that log. Held or ignored ops keep requests pending,
 * so time-outs, cancels and failures of in-flight tickets can be observed. Each case builds its
 * own rig and calls start() before any message is sent.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Async/Spawn.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;
using Op = ScriptProtocol::Op;
namespace fs = std::filesystem;

// A running Cubase whose script does not answer pings on its own: the test
// says when it speaks.
struct QuietScript : EngineRig {
    // Turns off automatic pong replies, marks a Cubase as running and stores a manifest under
    // "1234abcd", the hash the fake script's default hello resolves to, so a plain hello connects.
    QuietScript() {
        services.script.answersPings = false;
        cubaseRunning();
        storeManifest(services.home.paths(), "1234abcd");
    }
    // Counts every logged request with this op over the rig's whole life, so callers compare
    // against a count taken earlier rather than against zero.
    std::size_t sent(Op op) const {
        std::size_t count = 0;
        for (const auto& request : services.script.requests()) count += request.op == op ? 1 : 0;
        return count;
    }
};

// The rows pin the lookup rule: exactly eight hexadecimal digits, in either case, naming a stored
// file, connect; every other hash, including path-like text, leaves the script scriptOutdated.
TEST(PaletteEngineConnectionTest, AHelloFindsItsManifestByAHashOfEightHexadecimalDigits) {
    struct Row {
        const char* name;
        std::optional<std::string> hash;
        ConnectionState expected;
    };
    // The NUL row builds its string with an explicit length of 8 so the NUL byte is kept; built
    // from the literal alone it would stop at the NUL and hold four characters.
    const Row rows[] = {
        {"stored manifest", "1234abcd", ConnectionState::connected},
        {"upper case names the same file", "1234ABCD", ConnectionState::connected},
        {"no manifest of that name", "9999abcd", ConnectionState::scriptOutdated},
        {"no hash", std::nullopt, ConnectionState::scriptOutdated},
        {"empty", "", ConnectionState::scriptOutdated},
        {"seven digits", "1234abc", ConnectionState::scriptOutdated},
        {"nine digits", "1234abcd0", ConnectionState::scriptOutdated},
        {"not hexadecimal", "1234abcg", ConnectionState::scriptOutdated},
        {"a path", "../../x", ConnectionState::scriptOutdated},
        {"a path of eight", "../1234a", ConnectionState::scriptOutdated},
        {"a NUL inside", std::string("1234\0bcd", 8), ConnectionState::scriptOutdated},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh rig per row, so one row's connection state and loaded script do not carry into
        // the next.
        QuietScript rig;
        rig.start();
        rig.scriptSends(rig.hello(row.hash));
        EXPECT_EQ(rig.connection(), row.expected);
        // The loaded status keeps the hash exactly as it arrived, upper case and invalid ones
        // included, and it is dereferenced here, so every row must leave a loaded status even when
        // outdated.
        EXPECT_EQ(rig.engine->status().script.loaded->hash, row.hash) << "the hello is kept as it came";
    }
}

// The manifest for the catalog's own fingerprint is served without a file: with the manifests
// folder deleted, a hello naming that hash still connects and loads a manifest.
TEST(PaletteEngineConnectionTest, TheCurrentCatalogsOwnManifestNeedsNoFile) {
    EngineRig rig;
    rig.services.script.answersPings = false;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    const auto own = engine.manifest(engine.catalog().fingerprint);
    ASSERT_TRUE(own.has_value());
    // Deleting the folder after start and before the hello shows that the file is not read when
    // the hello arrives.
    fs::remove_all(rig.services.home.paths().manifestsDirectory());

    rig.scriptSends(rig.hello(own->hash));
    EXPECT_EQ(rig.connection(), ConnectionState::connected);
    ASSERT_TRUE(engine.loadedManifest().has_value());
    EXPECT_EQ(engine.loadedManifest()->commands.size(), 7u);
}

// Absent, zero or negative counts fall back to 16; counts above 127 are clamped, so 128 and
// 1,000,000,000 both give 127.
TEST(PaletteEngineConnectionTest, TheInsertSlotCountComesFromTheHelloWithinOneTo127) {
    const std::pair<std::optional<std::int64_t>, std::int64_t> rows[] = {
        {std::nullopt, 16}, {0, 16}, {-3, 16}, {1, 1}, {24, 24}, {127, 127}, {128, 127}, {1'000'000'000, 127},
    };
    for (const auto& [reported, expected] : rows) {
        SCOPED_TRACE(reported ? std::to_string(*reported) : "absent");
        QuietScript rig;
        rig.services.script.hold();  // the pong's context request stays unanswered
        rig.start();
        // Cleared after start so only the notices caused by this pong are counted.
        rig.changes.clear();
        ScriptHello hello = rig.services.script.hello;
        hello.insertSlots = reported;
        rig.scriptSends(FakeScript::helloMessage(hello, "pong"));
        EXPECT_EQ(rig.engine->insertSlotCount(), expected);
        // A context notice is expected only when the count differs from the default 16; for
        // example, an absent count or -3 gives 16 and no notice, while 24 gives one.
        EXPECT_EQ(rig.notices(EngineChange::context()), expected == 16 ? 0 : 1);
    }
}

// A hello counts as a fresh activation and fails pending tickets with notConnected; a pong
// carrying the same fields leaves them pending.
TEST(PaletteEngineConnectionTest, AnActivationFailsWhatIsInFlightAndAPongDoesNot) {
    QuietScript rig;
    rig.services.script.hold();
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    // Id 500 with the stored hash is the run request the fake script holds, so it stays pending
    // across the pong.
    const auto first = engine.link().send(ScriptRequest::run(500, "1234abcd"));
    rig.scriptSends(FakeScript::helloMessage(rig.services.script.hello, "pong"));
    EXPECT_TRUE(first->isPending());
    rig.scriptSends(rig.hello());
    EXPECT_EQ(first->result(), ScriptLinkResult::failed(PaletteErrorCode::notConnected, "script activated"));
}

// Each new hello drops the epoch the old script reported, resets it to 0 and notifies once; later
// context messages set it again.
TEST(PaletteEngineConnectionTest, AReactivatedScriptStartsANewContextEpoch) {
    QuietScript rig;
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    rig.scriptSends(FakeScript::context(std::nullopt, 5, true));
    EXPECT_EQ(engine.context().epoch, 5);

    rig.changes.clear();
    rig.scriptSends(rig.hello());
    EXPECT_EQ(engine.context().epoch, 0) << "what the old script reported is gone";
    EXPECT_EQ(rig.notices(EngineChange::context()), 1);
    rig.scriptSends(FakeScript::context(std::nullopt, 1, true));
    EXPECT_EQ(engine.context().epoch, 1);

    // A pong while nothing is known asks for the context, once.
    rig.scriptSends(rig.hello());
    // The count is taken before the pongs, because the earlier hello may already have asked for
    // the context.
    const auto before = rig.sent(Op::context);
    // Holding keeps the first context request in flight, so the second pong finds one already
    // pending and sends none.
    rig.services.script.hold();
    rig.scriptSends(FakeScript::helloMessage(rig.services.script.hello, "pong"));
    rig.scriptSends(FakeScript::helloMessage(rig.services.script.hello, "pong"));
    EXPECT_EQ(rig.sent(Op::context), before + 1);
}

// A second pong reuses the manifest already loaded, so deleting the file between pongs changes
// nothing; after bye the manifest is dropped and the next pong reads the file again and finds it
// gone.
TEST(PaletteEngineConnectionTest, ASecondPongKeepsItsManifestAndAPongAfterByeLooksAgain) {
    QuietScript rig;
    auto& engine = rig.start();
    const auto pong = FakeScript::helloMessage(rig.services.script.hello, "pong");
    rig.scriptSends(pong);
    ASSERT_EQ(rig.connection(), ConnectionState::connected);
    fs::remove(rig.services.home.paths().manifest("1234abcd"));
    rig.scriptSends(pong);
    EXPECT_EQ(rig.connection(), ConnectionState::connected) << "not read again";
    rig.scriptSends(Json{{"t", "bye"}});
    EXPECT_EQ(rig.connection(), ConnectionState::waitingForScript);
    EXPECT_FALSE(engine.loadedManifest().has_value());
    rig.scriptSends(pong);
    EXPECT_EQ(rig.connection(), ConnectionState::scriptOutdated);
}

// With run and cancel never answered, the first timed-out run sends one cancel; the second
// time-out finds it in flight.
TEST(PaletteEngineConnectionTest, ATimedOutRequestMakesTheScriptNotRespondingAndCancelsItsQueueOnce) {
    QuietScript rig;
    rig.services.script.ignore(Op::run);
    rig.services.script.ignore(Op::cancel);
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    engine.link().send(ScriptRequest::run(500, "1234abcd"));
    engine.link().send(ScriptRequest::run(500, "1234abcd"));
    // 1.5 s passes the time-out of both runs sent above.
    rig.advance(1500ms);
    EXPECT_EQ(rig.connection(), ConnectionState::notResponding);
    EXPECT_EQ(rig.sent(Op::cancel), 1u) << "the first time-out cancels; the second finds a cancel in flight";
    // Another 2 s lets the cancel itself time out, and that time-out sends no further cancel.
    rig.advance(2s);
    EXPECT_EQ(rig.sent(Op::cancel), 1u) << "a cancel that times out sends none";

    rig.scriptSends(FakeScript::context(std::nullopt, 1, false));
    EXPECT_EQ(rig.connection(), ConnectionState::connected) << "any message clears it";
}

// Before any hello, unanswered pings keep scriptNotInstalled; once a hello has arrived, a ping
// left unanswered for 1 s gives notResponding until the next pong.
TEST(PaletteEngineConnectionTest, ALostPingCountsOnlyOnceTheScriptHasSaidHello) {
    QuietScript rig;
    auto& engine = rig.start();
    rig.advance(1s);
    EXPECT_EQ(rig.connection(), ConnectionState::scriptNotInstalled) << "unanswered while waiting: no change";
    rig.scriptSends(rig.hello());
    engine.link().ping();
    rig.advance(1s);
    EXPECT_EQ(rig.connection(), ConnectionState::notResponding);
    rig.scriptSends(FakeScript::helloMessage(rig.services.script.hello, "pong"));
    EXPECT_EQ(rig.connection(), ConnectionState::connected);
}

TEST(PaletteEngineConnectionTest, EnsureConnectedPingsOnlyWhenTheScriptMayJustBeSilent) {
    {
        // A plain EngineRig has no Cubase running, so ensureConnected fails with notConnected
        // without sending a ping.
        EngineRig rig;
        auto& engine = rig.start();
        const auto pings = rig.services.script.pingCount();
        EXPECT_EQ(rig.complete(engine.ensureConnected()), PaletteErrorCode::notConnected);
        EXPECT_EQ(rig.services.script.pingCount(), pings) << "no Cubase: no ping";
    }
    {
        EngineRig rig;
        // An error from opening the MIDI ports is returned by ensureConnected as its own code.
        rig.services.transport->openError = MIDITransportError::portsBusy();
        auto& engine = rig.start();
        EXPECT_EQ(rig.complete(engine.ensureConnected()), PaletteErrorCode::portsBusy);
    }
    {
        QuietScript rig;
        auto& engine = rig.start();
        rig.scriptSends(rig.hello());
        engine.link().ping();
        rig.advance(1s);
        ASSERT_EQ(rig.connection(), ConnectionState::notResponding);
        // From notResponding, a script that answers again lets ensureConnected's ping bring back a
        // connection.
        rig.services.script.answersPings = true;
        EXPECT_EQ(rig.complete(engine.ensureConnected()), std::nullopt) << "the pong within 0.3 s connects";
    }
    {
        QuietScript rig;
        // A hello reporting scriptRev 2 is answered, but ensureConnected still reports
        // scriptOutdated.
        rig.services.script.hello.scriptRev = 2;
        rig.services.script.answersPings = true;
        auto& engine = rig.start();
        EXPECT_EQ(rig.complete(engine.ensureConnected()), PaletteErrorCode::scriptOutdated);
    }
}

TEST(PaletteEngineConnectionTest, LaunchPingsGoOutAtThreeEightThirteenSecondsUntilHelloOrTwoMinutes) {
    // Steps the clock one second at a time for 140 seconds after a launch and records each second
    // in which the ping count rose; the optional second is when the script says hello.
    const auto pingTimes = [](std::optional<int> helloAt) {
        EngineRig rig;
        rig.services.script.answersPings = false;
        rig.start();
        rig.services.monitor->launch(cubaseApplication(42), true);
        rig.settle();
        std::vector<int> seconds;
        std::size_t pings = rig.services.script.pingCount();
        for (int second = 1; second <= 140; ++second) {
            rig.advance(1s);
            if (helloAt && second == *helloAt) rig.scriptSends(rig.hello());
            if (rig.services.script.pingCount() > pings) seconds.push_back(second);
            pings = rig.services.script.pingCount();
        }
        return seconds;
    };
    std::vector<int> expected;
    // Expected pings fall at 3, 8, 13 and so on up to 118; none follow within the 140 s loop,
    // which shows the two-minute limit.
    for (int second = 3; second <= 120; second += 5) expected.push_back(second);
    EXPECT_EQ(pingTimes(std::nullopt), expected);
    // A hello at second 10 stops the series before the ping that would fall at 13.
    EXPECT_EQ(pingTimes(10), (std::vector<int>{3, 8}));
}

// pingIfQuiet pings only once the last message is at least 30 s old: nothing at 29 s, one ping at
// exactly 30 s, and none once Cubase 42 has quit.
TEST(PaletteEngineConnectionTest, AQuietScriptIsPingedAfterThirtySeconds) {
    QuietScript rig;
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    const auto pings = rig.services.script.pingCount();
    rig.advance(29s);
    engine.pingIfQuiet();
    EXPECT_EQ(rig.services.script.pingCount(), pings);
    rig.advance(1s);
    engine.pingIfQuiet();
    EXPECT_EQ(rig.services.script.pingCount(), pings + 1) << "exactly 30 s old";

    rig.services.monitor->quit(42);
    rig.advance(1min);
    const auto afterQuit = rig.services.script.pingCount();
    engine.pingIfQuiet();
    EXPECT_EQ(rig.services.script.pingCount(), afterQuit) << "no Cubase, no ping";
}

// With Cubase 42 and 43 running, the quit of 42 fails the pending run with cubaseQuit, forgets the
// script and manifest, resets accessibility once and pings the Cubase that is left.
TEST(PaletteEngineConnectionTest, CubaseQuittingFailsWhatIsInFlightAndForgetsTheScript) {
    QuietScript rig;
    rig.cubaseRunning(43, false);
    rig.services.script.hold();
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    const auto ticket = engine.link().send(ScriptRequest::run(500, "1234abcd"));
    rig.settle();
    const auto pings = rig.services.script.pingCount();

    rig.services.monitor->quit(42);
    rig.settle();
    EXPECT_EQ(ticket->result(), ScriptLinkResult::failed(PaletteErrorCode::cubaseQuit));
    EXPECT_FALSE(engine.status().script.loaded.has_value());
    EXPECT_FALSE(engine.loadedManifest().has_value());
    EXPECT_EQ(rig.services.accessibility->resetCount, 1);
    EXPECT_EQ(rig.services.script.pingCount(), pings + 1) << "the Cubase left is asked for its script";
    EXPECT_EQ(rig.connection(), ConnectionState::waitingForScript) << "one Cubase left, its script not heard yet";

    rig.services.monitor->quit(43);
    rig.settle();
    EXPECT_EQ(rig.connection(), ConnectionState::cubaseNotRunning);
}

// A port creation failure is shown in user words in the status and logged in the error's own form;
// the next Cubase launch opens the ports again.
TEST(PaletteEngineConnectionTest, PortsThatCannotBeMadeAreShownLoggedAndTriedAgainAtALaunch) {
    LogCapture log;
    EngineRig rig;
    rig.services.transport->openError = MIDITransportError::coreMIDI("create source", -10830);
    auto& engine = rig.start();
    // Words for the user, the error's own form for the log.
    EXPECT_EQ(engine.status().ports, PortsStatus::failed("the system's MIDI service refused them"));
    EXPECT_EQ(logLines(log, "engine"), (std::vector<std::string>{"MIDI ports not created: coreMIDI(operation: "
                                                                 "\"create source\", status: -10830)"}));

    rig.services.monitor->launch(cubaseApplication(42), true);
    rig.settle();
    EXPECT_EQ(engine.status().ports, PortsStatus::ok());
    EXPECT_TRUE(rig.services.transport->isOpen());
}

// fetchSlots returns the list when one comes before done, an empty list for done alone, and throws
// cancelled or notConnected otherwise.
TEST(PaletteEngineConnectionTest, FetchingSlotsGivesTheListOrTheFailure) {
    QuietScript rig;
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    rig.services.script.setAnswer(Op::slots, [](const FakeScript::Request& request) {
        Json list = FakeScript::slots(*request.tag);
        list["slots"] = Json::array({Json{{"index", 1}, {"isEmpty", false}, {"name", "EQ"}}});
        return std::vector<Json>{list, FakeScript::done(*request.tag)};
    });
    const auto slots = rig.complete(engine.fetchSlots());
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots.front().name, "EQ");

    rig.services.script.setAnswer(Op::slots, [](const FakeScript::Request& request) {
        return std::vector<Json>{FakeScript::done(*request.tag)};
    });
    EXPECT_TRUE(rig.complete(engine.fetchSlots()).empty()) << "done without a list";

    rig.services.script.setAnswer(Op::slots, [](const FakeScript::Request& request) {
        // Dropped by a cancel of another tag.
        return std::vector<Json>{FakeScript::cancelled(*ScriptTag::fromRawValue(120), {*request.tag})};
    });
    // Returns the code of the PaletteError thrown, or an empty optional when the fetch completes.
    const auto codeOf = [&] {
        try {
            rig.complete(engine.fetchSlots());
        } catch (const PaletteError& error) {
            return std::optional(error.code());
        }
        return std::optional<PaletteErrorCode>();
    };
    EXPECT_EQ(codeOf(), PaletteErrorCode::cancelled);
    // After the link is closed, the fetch fails with notConnected.
    engine.link().close();
    EXPECT_EQ(codeOf(), PaletteErrorCode::notConnected);
}

// Opening the MIDI Remote manager sends the run frame for id 500 of the stored manifest, built
// with the tag the request carried; once Cubase quits, it throws.
TEST(PaletteEngineConnectionTest, TheMIDIRemoteManagerRunsThroughTheLoadedManifest) {
    QuietScript rig;
    auto& engine = rig.start();
    rig.scriptSends(rig.hello());
    rig.complete(engine.openMIDIRemoteManager());
    const auto& last = rig.services.script.requests().back();
    ASSERT_TRUE(last.tag.has_value());
    EXPECT_EQ(last.frame, ScriptRequest::run(500, "1234abcd").sysex(*last.tag)) << "id 500 of the stored manifest";

    rig.services.monitor->quit(42);
    rig.settle();
    EXPECT_THROW(rig.complete(engine.openMIDIRemoteManager()), PaletteError);
}

}  // namespace
}  // namespace vexmoor
