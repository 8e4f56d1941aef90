/*
 * Checks the engine test kit's fakes against how the real pieces behave, since later engine tests
 * rely on them. The fake script answers each request kind with the reply sequence the script link
 * expects, and it can hold requests and drop them on cancel; the fake monitor, watcher factory and
 * accessibility reader deliver on a later executor turn, never inline. The engine home lays out
 * fixture preferences, the failing writer refuses below chosen folders, and the fake service set
 * hands its own instances to the dependency struct. Most tests drive a virtual time and run it
 * until idle so that deferred answers arrive.
 */
#include "kit/EngineTestKit.hpp"

#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"
#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "ScriptLinkTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The kit's fakes are what every later engine test stands on: these check
// that they answer as the real parts do.
namespace vexmoor {
namespace {

using namespace test;
using Op = ScriptProtocol::Op;
using Kind = ScriptMessage::Kind;
namespace fs = std::filesystem;

// Each row builds its own virtual time, transport, script and link, so tags and state from one row
// cannot reach the next.
TEST(FakeScriptTest, AnswersEveryRequestTheWayTheLinkExpects) {
    struct Row {
        const char* name;
        ScriptRequest request;
        std::vector<Kind> replies;
    };
    const Row rows[] = {
        {"run", runRequest(), {Kind::done}},
        {"context", ScriptRequest::context(), {Kind::context, Kind::done}},
        {"slots", ScriptRequest::slots(), {Kind::slots, Kind::done}},
        {"plug-in list", ScriptRequest::pluginList(1), {Kind::plugins, Kind::done}},
        {"availability", ScriptRequest::availability({1, 2}), {Kind::availability, Kind::done}},
        {"inspect", ScriptRequest::inspect(1), {Kind::inspect, Kind::done}},
        {"slot set", ScriptRequest::slotSet(1, ScriptRequest::SlotParameter::on, ScriptRequest::SlotValue::toggle, ""),
         {Kind::done}},
        {"cancel", ScriptRequest::cancel(), {Kind::cancelled}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime time;
        auto transport = std::make_shared<FakeTransport>(time.executor);
        FakeScript script(*transport);
        auto link = ScriptLink::make(transport, time.scheduler);
        link->open();
        const auto ticket = link->send(row.request);
        // Right after sending, the ticket is still pending: the fake script answers only when the
        // executor runs.
        EXPECT_TRUE(ticket->isPending()) << "the answer comes on a later turn";
        time.runUntilIdle();
        ASSERT_TRUE(ticket->result().has_value());
        EXPECT_NE(ticket->result()->kind(), ScriptLinkResult::Kind::failed);
        // Reply kinds are collected in arrival order, so the context row must see its context
        // reply before done.
        std::vector<Kind> kinds;
        for (const auto& reply : ticket->replies()) kinds.push_back(reply.kind());
        EXPECT_EQ(kinds, row.replies);
    }
}

TEST(FakeScriptTest, HeldRequestsQueueUpAndACancelDropsThem) {
    LinkRig rig;
    rig.script.setAnswer(Op::cancel, nullptr);
    std::vector<ScriptLink::TicketPtr> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(rig.link->send(runRequest()));
    rig.turn();
    // After one turn, all three runs are held, tagged 1 to 3 in the order they were sent.
    EXPECT_EQ(rig.script.heldTags(), (std::vector<ScriptTag>{tag(1), tag(2), tag(3)}));
    // The second held run receives a queued reply that carries its tag and its position, 2.
    EXPECT_EQ(runs[1]->replies().at(0), ScriptMessage::queued(tag(2), 2));

    // Answering the next held request completes the oldest, tag 1, while tag 2 stays held.
    EXPECT_TRUE(rig.script.answerNext());
    const auto cancel = rig.link->send(ScriptRequest::cancelTags({tag(3)}));
    rig.turn();
    EXPECT_EQ(runs[0]->result(), doneResult(1));
    EXPECT_TRUE(runs[1]->isPending());
    EXPECT_EQ(runs[2]->result(), ScriptLinkResult::cancelled());
    // The cancel request is sent fourth, so its done result carries tag 4; it drops only the run
    // it names, tag 3, and leaves tag 2 pending.
    EXPECT_EQ(cancel->result(), doneResult(4));

    // Releasing answers the requests still held, so run 2 finally gets its done result.
    rig.script.release();
    rig.turn();
    EXPECT_EQ(runs[1]->result(), doneResult(2));
}

TEST(FakeMonitorTest, ChangesComeOnALaterTurnInTheRealOrder) {
    VirtualTime time;
    FakeMonitor monitor(time.executor);
    // An instance already running before start is listed at once and produces no change event: the
    // only changes seen later come from the launch.
    monitor.alreadyRunning(cubaseApplication(7, "13.0.40"));
    std::vector<CubaseMonitorChange> changes;
    monitor.setOnChange([&](const CubaseMonitorChange& change) { changes.push_back(change); });
    monitor.start();
    EXPECT_EQ(monitor.instances().size(), 1u);

    // A launch brings two changes on the next turn, launched and then frontmost changed to that
    // instance; an application made with only a pid reports major version 14.
    monitor.launch(cubaseApplication(42), true);
    EXPECT_TRUE(changes.empty());
    time.runUntilIdle();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].kind, CubaseMonitorChange::Kind::launched);
    EXPECT_EQ(changes[0].instance->pid, 42);
    EXPECT_EQ(changes[0].instance->majorVersion(), 14);
    EXPECT_EQ(changes[1], CubaseMonitorChange::frontmostChanged(changes[0].instance));

    // Quitting brings terminated and then frontmost changed to none, in that order.
    monitor.quit(42);
    time.runUntilIdle();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[2].kind, CubaseMonitorChange::Kind::terminated);
    EXPECT_EQ(changes[3], CubaseMonitorChange::frontmostChanged(std::nullopt));
}

TEST(FakeWatcherFactoryTest, RunningWatchersOfTheFolderHearTheChangesOnALaterTurn) {
    VirtualTime time;
    FakeWatcherFactory watchers(time.executor);
    int heard = 0;
    auto make = watchers.factory();
    // The factory makes watchers bound to one folder and a set of file names; only running
    // watchers of the folder named in a delivery hear it.
    auto watcher = make("/prefs", {"Key Commands.xml"}, [&](const FileWatcher::Changes&) { ++heard; });
    auto other = make("/elsewhere", {}, [&](const FileWatcher::Changes&) { ++heard; });
    EXPECT_TRUE(watcher->start());
    EXPECT_TRUE(other->start());

    watchers.deliver("/prefs", {.paths = {"/prefs/Key Commands.xml"}});
    EXPECT_EQ(heard, 0);
    time.runUntilIdle();
    EXPECT_EQ(heard, 1);

    // The rescan is delivered before the stop, but the watcher is stopped by the time the executor
    // runs, so it is not heard.
    watchers.deliver("/prefs", {.mustRescan = true});
    watcher->stop();
    time.runUntilIdle();
    EXPECT_EQ(heard, 1) << "a stopped watcher hears nothing";

    // From here on, starting a new watcher reports failure; the watcher is still recorded.
    watchers.setStartSucceeds(false);
    EXPECT_FALSE(make("/prefs", {}, [](const auto&) {})->start());
    other.reset();
    // Every watcher made is recorded in creation order, the failed one included, which gives 3;
    // the first records its one stop, and the second is no longer alive once its owner is reset.
    const auto watches = watchers.watches();
    ASSERT_EQ(watches.size(), 3u);
    EXPECT_EQ(watches[0].fileNames, (std::set<std::string>{"Key Commands.xml"}));
    EXPECT_EQ(watches[0].stops, 1);
    EXPECT_FALSE(watches[1].isAlive);
}

TEST(FakeAXReaderTest, AnswersFromItsTableOnALaterTurn) {
    VirtualTime time;
    FakeAXReader reader;
    // Paths absent from the table answer as unknown, and results follow the order of the requested
    // paths, not the table's.
    reader.enabled[{"Edit", "Undo"}] = true;
    reader.enabled[{"Edit", "Cut"}] = false;
    std::vector<std::string> order;
    const std::vector<MenuPath> paths = {{"Edit", "Cut"}, {"Edit", "Paste"}, {"Edit", "Undo"}};
    // The coroutine is capture-less and takes what it needs as parameters, which live in its
    // frame; captures would live in the lambda object, a temporary gone before the executor runs
    // the body.
    spawn(time.executor, [](FakeAXReader& reader, std::vector<MenuPath> paths, std::vector<std::string>& order) -> Task<void> {
        const auto states = co_await reader.enabledStates(7, std::move(paths));
        EXPECT_EQ(states, (std::vector<std::optional<bool>>{false, std::nullopt, true}));
        order.push_back("states");
        // Setting a walk error makes the next menu bar walk throw it instead of returning.
        reader.walkError = AXReaderError::targetChanged();
        try {
            co_await reader.walkMenuBar(7, std::chrono::milliseconds(10), false);
            order.push_back("walked");
        } catch (const AXReaderError& error) {
            order.push_back(error.kind() == AXReaderError::Kind::targetChanged ? "targetChanged" : "other");
        }
    }(reader, paths, order));
    // Spawning does not run the body, so "spawned" is recorded before anything the coroutine
    // records.
    order.push_back("spawned");
    time.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"spawned", "states", "targetChanged"}));
    EXPECT_EQ(reader.enabledStateRequests.size(), 1u);
    EXPECT_EQ(reader.walkedPIDs, (std::vector<std::int32_t>{7}));

    // A snapshot reads the table only for a Cubase in front, as the real one.
    reader.snapshotAnswer.selection = SelectionKind::audio;
    // A snapshot returns the canned answer only when the target is in front and a table is given;
    // either missing gives an unknown selection, and all three calls are recorded.
    const auto table = CubaseUITable::forLanguage("us");
    EXPECT_EQ(reader.snapshot(7, true, table, std::chrono::milliseconds(5)).selection, SelectionKind::audio);
    EXPECT_EQ(reader.snapshot(7, false, table, std::chrono::milliseconds(5)).selection, SelectionKind::unknown);
    EXPECT_EQ(reader.snapshot(7, true, nullptr, std::chrono::milliseconds(5)).selection, SelectionKind::unknown);
    EXPECT_EQ(reader.snapshotCalls.size(), 3u);
}

TEST(EngineHomeTest, TheFixturePreferencesAreASmallCubase) {
    EngineHome home;
    struct stat st {};
    // The data root is created with owner-only permissions under the home's .local/share.
    ASSERT_EQ(::stat(home.paths().root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(home.paths().root.parent_path(), home.home() / ".local" / "share");

    const auto folder = home.installPreferences();
    const auto installation = CubaseInstallation::fromBundleIdentifier("com.steinberg.cubase14", "14.0.20");
    // The fixture folder is the one the installation type computes for the temporary home, so
    // engine code that locates preferences finds it.
    EXPECT_EQ(folder, installation->preferencesDirectory(home.home()));
    const auto commands = KeyCommandsParser::parse(readFile(folder / "Key Commands.xml"));
    // The fixture holds 7 commands, 1 macro, one plug-in collection with 2 ids, and the language
    // code "us".
    EXPECT_EQ(commands.commands.size(), 7u);
    EXPECT_EQ(commands.macros.size(), 1u);
    const auto collections = PluginCacheParser::parsePluginManager(readFile(folder / "PluginManager.xml"));
    ASSERT_EQ(collections.size(), 1u);
    EXPECT_EQ(collections[0].uids.size(), 2u);
    EXPECT_EQ(CubaseLanguage::code(readFile(folder / "lang.cfg")), "us");
}

TEST(FailingWriterTest, RefusesBelowTheChosenFoldersAsTheSystemWould) {
    EngineHome home;
    FailingWriter failing;
    const auto write = failing.writer();
    const auto documents = home.home() / "Documents";
    // Writes below the refused folder fail as an IO persistence error with EACCES, and no
    // intermediate folder is left behind.
    failing.refuse(documents);

    try {
        write("x", documents / "Steinberg" / "script.js", 0644);
        FAIL() << "written";
    } catch (const PersistenceError& error) {
        ASSERT_NE(error.as<PersistenceError::IO>(), nullptr);
        EXPECT_EQ(error.as<PersistenceError::IO>()->errorNumber, EACCES);
    }
    EXPECT_FALSE(fs::exists(documents / "Steinberg"));

    // Refusal goes by whole path components, so a sibling folder whose name only starts with the
    // same letters is written normally.
    write("y", home.home() / "Documentsfolder" / "file", 0600);
    EXPECT_EQ(readFile(home.home() / "Documentsfolder" / "file"), "y");
    failing.allowAll();
    write("z", documents / "script.js", 0644);
    EXPECT_EQ(readFile(documents / "script.js"), "z");
    // Every attempt is recorded in order with whether it was refused, successful ones included.
    const auto attempts = failing.attempts();
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_TRUE(attempts[0].refused);
    EXPECT_FALSE(attempts[2].refused);
}

TEST(FakeEngineServicesTest, HandsOutOneServiceOfEachKind) {
    FakeEngineServices services;
    auto dependencies = services.dependencies();
    // Each dependency is the very object the fake service set holds, so a test can drive the fake
    // that the engine uses.
    EXPECT_EQ(dependencies.transport, services.transport);
    EXPECT_EQ(dependencies.hotKeys, services.hotKeys);
    EXPECT_EQ(dependencies.accessibility, services.accessibility);
    EXPECT_EQ(dependencies.monitor, services.monitor);
    EXPECT_EQ(dependencies.scheduler, services.time.scheduler);
    EXPECT_EQ(dependencies.system, services.system);
    EXPECT_EQ(dependencies.executor, &services.time.executor);
    EXPECT_EQ(dependencies.clock, &services.time.clock());
    EXPECT_EQ(dependencies.home, services.home.home());
    EXPECT_FALSE(dependencies.loadTemplate().empty());
    ASSERT_TRUE(dependencies.makeFileWatcher && dependencies.writeFile && dependencies.listing);

    // The fakes hold their records for the test.
    bool pressed = false;
    const KeyCombo combo{.keyCode = 49, .modifiers = KeyModifiers::command()};
    dependencies.hotKeys->registerHotKey(combo, HotKeyID(1), [&] { pressed = true; });
    // Pressing the combination runs the registered callback only once the executor runs.
    services.hotKeys->press(combo);
    services.time.runUntilIdle();
    EXPECT_TRUE(pressed);
    // After refusing a key code, registering any combination with that code throws a hot key
    // error.
    services.hotKeys->refuse(50);
    EXPECT_THROW(dependencies.hotKeys->registerHotKey({.keyCode = 50}, HotKeyID(2), [] {}), HotKeyError);

    // Activities are counted while open; ending one brings the count back down.
    auto activity = dependencies.system->beginActivity("Vexmoor sequence");
    EXPECT_EQ(services.system->activeActivities(), 1);
    activity.end();
    EXPECT_EQ(services.system->activeActivities(), 0);
}

}  // namespace
}  // namespace vexmoor
