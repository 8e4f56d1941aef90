#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"

#include "CLIHandlersFixture.hpp"
#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "kit/BridgedEngine.hpp"
#include "kit/EngineRig.hpp"
#include "kit/LogLines.hpp"
#include "kit/ObserverTrackingEngine.hpp"
#include "support/HostSimulator.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>
#include <thread>

namespace vexmoor {
namespace {

using namespace test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* hash = "1234abcd";
// A plug-in the catalog does not know: Cubase judges it.
constexpr const char* uid = "ABCDEF0123456789ABCDEF0123456789";

using test::uuid;

JSONValue::Object args(const Json& json) {
    if (json.is_null()) return {};
    return JSONValue::fromJson(json).decode<JSONValue::Object>();
}

CLIRequest request(std::string cmd, const Json& arguments = Json::object()) {
    return CLIRequest{.id = 1, .cmd = std::move(cmd), .args = args(arguments)};
}

std::string failure(const char* code, const std::string& message) {
    return encodeJSONText(CLIResponse::failure(1, CLIError(code, message)));
}

struct Exchange {
    CLIResponse response;
    std::vector<JSONValue> events;

    std::string line() const { return encodeJSONText(response); }
    const JSONValue& result() const { return *response.result(); }
};

// The real engine over the kit, the router, and a real server on the kit's
// main thread; each call is a real client on a thread of its own while the
// test turns the main thread.
struct RouterRig : EngineRig {
    FakeDiagnosticsBackend backend;
    ShortTempDir dir;
    fs::path socketPath = dir / "palette.sock";
    // Finds rank on a thread of their own, as in the app.
    SerialQueue finder{"test.finder"};
    std::shared_ptr<CLICommandRouter> router;
    std::unique_ptr<CLIServer> server;
    std::vector<PaletteRequest> paletteRequests;
    std::string preferencesFixture = EngineHome::preferencesFixture;
    // Set before ready(): the router then reaches the engine through
    // `tracked`, which keeps the observers it adds.
    bool trackObservers = false;
    std::shared_ptr<ObserverTrackingEngine> tracked;

    ~RouterRig() {
        if (server) server->stop();
        settle();
    }

    // A started engine; with `connected`, one Cubase with the script loaded
    // and every catalog command bound.
    void ready(bool connected = true) {
        if (!engine) services.home.installPreferences("Cubase 14", preferencesFixture);
        if (connected) cubaseRunning();
        start();
        if (connected) {
            CommandIdMap ids;
            for (const Command& command : engine->catalog().commands) ids.emplace(command.id, command.key);
            auto manifest = CommandManifest::make(std::move(ids), 2, 3, 128, CubaseProduct::cubase, "14.0.20", Date{});
            manifest.hash = hash;
            fs::create_directories(services.home.paths().manifestsDirectory());
            AtomicFile::write(manifest.encoded(), services.home.paths().manifest(hash), 0600);
            scriptSends(hello(hash));
            ASSERT_EQ(connection(), ConnectionState::connected);
        }
        std::shared_ptr<PaletteEngineAPI> routed = engine;
        if (trackObservers) routed = tracked = std::make_shared<ObserverTrackingEngine>(engine);
        router = CLICommandRouter::make(routed, services.home.paths(), backend.backend(), services.time.executor,
                                        finder, services.time.clock(), {.version = "1.2.3", .build = "77"});
        server = std::make_unique<CLIServer>(services.time.executor, socketPath.string(), "test-build",
                                             router->requestHandler());
        server->start();
    }
    // A two-step macro "Long" whose first step the script holds unanswered.
    void saveHeldMacro() {
        UserMacro macro{.id = uuid(1), .name = "Long"};
        macro.steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 1),
                       MacroStep::item(ItemRef::command("Edit", "Redo"), 1)};
        engine->saveMacro(macro);
        services.script.hold();
    }
    void installPalette() {
        engine->setPaletteRequestHandler([this](const PaletteRequest& request) { paletteRequests.push_back(request); });
    }

    Exchange call(const CLIRequest& request, Executor::Duration tick = 0ms) {
        std::atomic<bool> finished{false};
        Exchange exchange;
        std::exception_ptr error;
        std::thread client([&] {
            try {
                CLIClient client(socketPath.string(), 10s);
                exchange.response =
                    client.call(request, 20s, false, [&](const JSONValue& event) { exchange.events.push_back(event); });
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        });
        const bool answered = turnUntil([&] { return finished.load(); }, tick);
        client.join();
        EXPECT_TRUE(answered) << request.cmd;
        if (error) std::rethrow_exception(error);
        return exchange;
    }
    std::string line(const std::string& cmd, const Json& arguments = Json::object(), Executor::Duration tick = 0ms) {
        return call(request(cmd, arguments), tick).line();
    }
};

std::vector<Json> bytes(std::initializer_list<int> values) {
    std::vector<Json> out;
    for (int value : values) out.push_back(value);
    return out;
}

TEST(CLICommandRouterTest, EveryRefusalIsWordedExactly) {
    RouterRig rig;
    rig.preferencesFixture = "cubase-preferences-plugins";
    rig.ready();
    rig.engine->saveChain(PluginChain{.id = uuid(10), .name = "Vocal Chain"});
    rig.engine->saveMacro(UserMacro{.id = uuid(1), .name = "Mix Prep"});
    rig.engine->saveMacro(UserMacro{.id = uuid(2), .name = "Mix Bounce"});
    const std::string reverb = uid;
    std::vector<Json> many;
    for (int i = 0; i < 41; ++i) many.push_back("Edit/Undo");

    // A word of any length is quoted by its first 64 characters, in at most
    // 256 bytes, cut between characters.
    const auto repeated = [](std::string_view character, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += character;
        return text;
    };
    const std::string skinTone = "\U0001F44D\U0001F3FD";  // one character of 8 bytes
    struct Row {
        std::string cmd;
        Json arguments;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"Find", {{"text", "x"}}, failure("unknownCommand", "Unknown command \u201CFind\u201D.")},
        {"plugin  insert", {}, failure("unknownCommand", "Unknown command \u201Cplugin  insert\u201D.")},
        {repeated("x", 64), {}, failure("unknownCommand", "Unknown command \u201C" + repeated("x", 64) + "\u201D.")},
        {repeated("x", 60000),
         {},
         failure("unknownCommand", "Unknown command \u201C" + repeated("x", 64) + "\u2026\u201D.")},
        {repeated("e\u0301", 100),
         {},
         failure("unknownCommand", "Unknown command \u201C" + repeated("e\u0301", 64) + "\u2026\u201D.")},
        {repeated(skinTone, 40),
         {},
         failure("unknownCommand", "Unknown command \u201C" + repeated(skinTone, 32) + "\u2026\u201D.")},
        {"find", {{"text", "x"}, {"limit", 0}}, failure("usage", "--limit must be between 1 and 500.")},
        {"find", {{"text", "x"}, {"limit", 501}}, failure("usage", "--limit must be between 1 and 500.")},
        {"find", {{"text", "x"}, {"limit", "20"}}, failure("usage", "Invalid arguments for find.")},
        {"find", {}, failure("usage", "Invalid arguments for find.")},
        {"show", {}, failure("internal", "The palette is not ready yet.")},
        {"plugin clear", {{"slot", 17}}, failure("usage", "The slot must be between 0 and 16.")},
        {"plugin clear", {{"slot", -1}}, failure("usage", "The slot must be between 0 and 16.")},
        {"diag inspect", {{"slot", 17}}, failure("usage", "The slot must be between 0 and 16.")},
        // Execution.
        {"run", {{"target", "Edit/Undo"}, {"times", 0}}, failure("usage", "--times must be between 1 and 99.")},
        {"run", {{"target", "nothing at all"}, {"times", 100}}, failure("usage", "--times must be between 1 and 99.")},
        {"run", {{"target", "Edit/Undo"}, {"times", "3"}}, failure("usage", "Invalid arguments for run.")},
        {"run",
         {{"target", "Vocal Chain"}, {"times", 3}},
         failure("usage", "Vocal Chain cannot run several times in a row: only commands and macros repeat.")},
        {"plugin insert", {{"plugin", reverb}, {"replace", true}}, failure("usage", "--replace needs --slot.")},
        // The engine's failed outcome: its code, the tool's text of it.
        {"plugin insert", {{"plugin", reverb}, {"slot", 3}}, failure("noTrack", "No track is selected in Cubase.")},
        // Script diagnostics.
        {"diag raw", {{"bytes", Json::array()}}, failure("usage", "Give the bytes in hex, e.g. F0 7D 03 F7.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 256, 0xF7})}},
         failure("usage", "Give the bytes in hex, e.g. F0 7D 03 F7.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7E, 0x20, 0xF7})}},
         failure("usage", "A frame starts with F0 7D and ends with F7; add --force to send other bytes.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0x03})}},
         failure("usage", "A frame starts with F0 7D and ends with F7; add --force to send other bytes.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0xF7})}},
         failure("usage", "A frame starts with F0 7D and ends with F7; add --force to send other bytes.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0x05, 0xF7})}},
         failure("usage",
                 "Op 0x05 is neither ping (0x03) nor a v2 op (0x20\u20130x2F); add --force to send it anyway.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0x1F, 0xF7})}, {"waitMs", 5001}},
         failure("usage",
                 "Op 0x1F is neither ping (0x03) nor a v2 op (0x20\u20130x2F); add --force to send it anyway.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0x20, 0x80, 0xF7})}},
         failure("usage", "SysEx data bytes must be below 0x80; add --force to send them anyway.")},
        {"diag raw",
         {{"bytes", bytes({0xF0, 0x7D, 0x03, 0xF7})}, {"waitMs", 5001}},
         failure("usage", "--wait must be between 0 and 5000.")},
        {"diag burst",
         {{"target", "Edit/Undo"}, {"count", 0}},
         failure("usage", "--count must be between 1 and 1000.")},
        {"diag burst",
         {{"target", "Edit/Undo"}, {"intervalMs", 10001}},
         failure("usage", "--interval must be between 0 and 10000.")},
        {"diag canperform", {{"targets", Json::array()}}, failure("usage", "Say which commands to check.")},
        {"diag canperform", {{"targets", many}}, failure("usage", "Check at most 40 commands at a time.")},
        // Targets that name no single item, worded as the resolver words them.
        {"run", {{"target", "qqqzzz"}}, failure("notFound", "Nothing matches \u201Cqqqzzz\u201D.")},
        {"run",
         {{"target", "Select"}},
         failure("ambiguous",
                 "No exact match for \u201CSelect\u201D. Candidates:\n  Edit/Select All\n  Edit/Select None\n"
                 "  Zoom/Zoom to Selection\nRepeat with one of them, or add --best to run the first.")},
        {"plugin insert",
         {{"plugin", "qqqzzz"}, {"replace", true}},
         failure("notFound", "No plug-in matches \u201Cqqqzzz\u201D.")},
        {"plugin insert",
         {{"plugin", "Comp"}},
         failure("ambiguous",
                 "No exact match for \u201CComp\u201D. Candidates:\n"
                 "  Compressor \u00B7 Tesk Audio \u00B7 VST3 \u00B7 5B38F28281144FFE80285FF7CCF20483\n"
                 "Repeat with one of the names or uids.")},
        {"macro run", {{"name", "qqqzzz"}}, failure("notFound", "No macro is called \u201Cqqqzzz\u201D.")},
        {"macro run",
         {{"name", "mix"}},
         failure("ambiguous",
                 "No exact match for \u201Cmix\u201D. Candidates:\n"
                 "  Mix Prep \u00B7 A0000000-0000-0000-0000-000000000001\n"
                 "  Mix Bounce \u00B7 A0000000-0000-0000-0000-000000000002\nRepeat with one of the names or ids.")},
        {"diag burst", {{"target", "qqqzzz"}}, failure("notFound", "Nothing matches \u201Cqqqzzz\u201D.")},
        {"diag burst",
         {{"target", "Select"}},
         failure("ambiguous", "No exact match for \u201CSelect\u201D. Candidates:\n  Edit/Select All\n"
                              "  Edit/Select None\n  Zoom/Zoom to Selection\nRepeat with one of them.")},
        {"diag burst",
         {{"target", "chn:" + uuid(10).string()}},
         failure("notFound", "\u201Cchn:" + uuid(10).string() + "\u201D is not a Cubase command.")},
        {"diag canperform",
         {{"targets", {"Edit/Undo", "qqqzzz", "Select"}}},
         failure("notFound", "Nothing matches \u201Cqqqzzz\u201D.")},
        {"diag canperform",
         {{"targets", {"Select"}}},
         failure("ambiguous", "No exact match for \u201CSelect\u201D. Candidates:\n  Edit/Select All\n"
                              "  Edit/Select None\n  Zoom/Zoom to Selection\nRepeat with one of them.")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(rig.line(row.cmd, row.arguments), row.expected)
            << row.cmd.substr(0, 80) << " " << row.arguments.dump();
    // Only the palette needs the app's windows: the settings are asked for
    // all the same.
    EXPECT_EQ(rig.line("settings"), R"({"id":1,"ok":true,"result":null,"v":1})");
}

TEST(CLICommandRouterTest, EachCommandSucceedsOverTheSocket) {
    RouterRig rig;
    rig.ready();
    rig.installPalette();
    int settingsOpened = 0;
    rig.engine->setAppHooks({.openSettings = [&](std::optional<std::string>) { ++settingsOpened; }});

    const Exchange found = rig.call(request("find", {{"text", "undo"}}));
    ASSERT_TRUE(found.response.isOK()) << found.line();
    const auto result = found.result().decode<CLIFindResult>();
    ASSERT_FALSE(result.items.empty());
    EXPECT_EQ(result.items.front().ref, "cmd:Edit/Undo");
    EXPECT_FALSE(result.offline);

    const auto status = rig.call(request("status", {{"ignored", true}})).result().decode<CLIStatusReport>();
    EXPECT_EQ(status.appVersion, "1.2.3");
    EXPECT_EQ(status.appBuild, "77");
    EXPECT_EQ(status.connection, "connected");

    EXPECT_EQ(rig.line("show"), R"({"id":1,"ok":true,"result":null,"v":1})");
    EXPECT_EQ(rig.line("show", {{"text", "rev"}}), R"({"id":1,"ok":true,"result":null,"v":1})");
    ASSERT_EQ(rig.paletteRequests.size(), 2u);
    EXPECT_EQ(rig.paletteRequests[0], PaletteRequest::open(""));
    EXPECT_EQ(rig.paletteRequests[1], PaletteRequest::open("rev"));
    EXPECT_EQ(rig.line("settings", {{"tab", 3}}), R"({"id":1,"ok":true,"result":null,"v":1})");
    EXPECT_EQ(settingsOpened, 1);

    const auto slotsAsked = [&] {
        return std::count_if(rig.services.script.requests().begin(), rig.services.script.requests().end(),
                             [](const FakeScript::Request& r) { return r.op == ScriptProtocol::Op::slots; });
    };
    const auto before = slotsAsked();
    EXPECT_TRUE(rig.call(request("ctx")).response.isOK());
    EXPECT_EQ(slotsAsked(), before) << "no slots asked without --slots";
    EXPECT_TRUE(rig.call(request("ctx", {{"slots", true}})).response.isOK());
    EXPECT_EQ(slotsAsked(), before + 1);

    const auto ran = rig.call(request("run", {{"target", "Edit/Undo"}}));
    EXPECT_EQ(
        ran.line(),
        R"({"id":1,"ok":true,"result":{"outcome":{"status":"done"},"ref":"cmd:Edit/Undo","times":1,"title":"Undo"},"v":1})");
    EXPECT_TRUE(ran.events.empty()) << "a single run streams nothing";

    rig.scriptSends(Json{{"t", "ctx"},
                         {"isFull", true},
                         {"epoch", 2},
                         {"settled", true},
                         {"track", {{"uid", "t1"}, {"name", "Vocals"}, {"type", "audio"}}}});
    EXPECT_EQ(rig.line("plugin clear", {{"slot", 2}}), R"({"id":1,"ok":true,"result":{"slot":2},"v":1})");

    EXPECT_EQ(rig.line("diag inspect", {{"slot", 4}}), R"({"id":1,"ok":true,"result":{"nodes":[],"slot":1},"v":1})")
        << "the first inspect reply is taken, whatever slot it names";
    const auto undoID = rig.engine->catalog().commands.front().id;
    EXPECT_EQ(rig.line("diag canperform", {{"targets", {"Edit/Undo"}}}),
              R"({"id":1,"ok":true,"result":{"commands":[{"command":"Edit/Undo","id":)" + std::to_string(undoID) +
                  R"(,"state":"unknown"}]},"v":1})");

    const auto ping = rig.call(request("diag ping", {{"anything", "at all"}})).result().decode<CLIPingResult>();
    EXPECT_EQ(ping.hash, "1234abcd");
    EXPECT_EQ(ping.insertSlots, 16);

    const auto stats = rig.call(request("diag stats")).result().decode<CLIStatsResult>();
    ASSERT_EQ(stats.series.size(), 4u);
    EXPECT_EQ(stats.footprintTargetBytes, 41'943'040u);

    // The ping frame: the pong comes back among the replies.
    const auto raw = rig.call(request("diag raw", {{"bytes", bytes({0xF0, 0x7D, 0x03, 0xF7})}}), 10ms);
    ASSERT_TRUE(raw.response.isOK()) << raw.line();
    const auto replies = raw.result().decode<CLIRawResult>();
    EXPECT_EQ(replies.sent, 4);
    ASSERT_FALSE(replies.replies.empty());
    EXPECT_EQ(replies.replies.front().decode<Json>().at("t"), "pong");
    EXPECT_EQ(rig.line("diag raw", {{"bytes", bytes({0xF0, 0x7D, 0x03, 0xF7})}, {"waitMs", 0}}),
              R"({"id":1,"ok":true,"result":{"replies":[],"sent":4},"v":1})");
    // Forced, the shape and op tests are off; the engine still refuses a
    // data byte that would end the frame.
    const auto forced =
        rig.call(request("diag raw", {{"bytes", bytes({0xF0, 0x7D, 0x20, 0x80, 0xF7})}, {"force", true}}));
    ASSERT_NE(forced.response.error(), nullptr) << forced.line();
    EXPECT_EQ(forced.response.error()->code().rawValue, "usage");
    EXPECT_NE(forced.response.error()->message(),
              "SysEx data bytes must be below 0x80; add --force to send them anyway.")
        << "the engine's own refusal";
}

TEST(CLICommandRouterTest, GenerateRegeneratesAndSaysWhetherItInstalled) {
    RouterRig rig;
    rig.ready();
    EXPECT_EQ(rig.line("generate", {{"install", true}}),
              failure("scriptNotInstalled", "Install the script from the setup window first."))
        << "a script never installed is not installed by regenerating";
    EXPECT_FALSE(fs::exists(rig.services.home.scriptDirectory()));

    rig.complete(rig.engine->installScript());
    // The fixture's seven commands, no plug-in cache; the script Cubase
    // runs (1234abcd) is not the one just written, so it needs a reload.
    const std::string fingerprint = rig.engine->status().catalog.fingerprint.value_or("none");
    EXPECT_EQ(rig.line("generate"), R"({"id":1,"ok":true,"result":{"commands":7,"fingerprint":")" + fingerprint +
                                        R"(","installed":false,"needsReload":true,"plugins":0},"v":1})")
        << "installed only when asked, even with a script in place";
    EXPECT_EQ(rig.line("generate", {{"install", true}}),
              R"({"id":1,"ok":true,"result":{"commands":7,"fingerprint":")" + fingerprint +
                  R"(","installed":true,"needsReload":true,"plugins":0},"v":1})");
}

// A part of the work that failed while the rest was done (a folder where
// the catalog cache belongs) is in the answer's failures, with or without
// the install; a run that did it all has none.
TEST(CLICommandRouterTest, GenerateAnswersThePartsThatFailed) {
    RouterRig rig;
    rig.ready();
    rig.complete(rig.engine->installScript());
    const fs::path cache = rig.services.home.paths().catalogCache("cubase", "14");
    ASSERT_TRUE(fs::is_regular_file(cache));
    fs::remove(cache);
    fs::create_directory(cache);
    const std::string fingerprint = rig.engine->status().catalog.fingerprint.value_or("none");
    const std::string failures = R"("failures":["Vexmoor could not save the catalog cache of Cubase 14: a folder )"
                                 R"(stands where the file belongs."],)";
    EXPECT_EQ(rig.line("generate"), R"({"id":1,"ok":true,"result":{"commands":7,)" + failures + R"("fingerprint":")" +
                                        fingerprint + R"(","installed":false,"needsReload":true,"plugins":0},"v":1})");
    EXPECT_EQ(rig.line("generate", {{"install", true}}),
              R"({"id":1,"ok":true,"result":{"commands":7,)" + failures + R"("fingerprint":")" + fingerprint +
                  R"(","installed":true,"needsReload":true,"plugins":0},"v":1})");

    fs::remove(cache);
    EXPECT_EQ(rig.line("generate"), R"({"id":1,"ok":true,"result":{"commands":7,"fingerprint":")" + fingerprint +
                                        R"(","installed":false,"needsReload":true,"plugins":0},"v":1})");
    EXPECT_TRUE(fs::is_regular_file(cache));
}

// What fails in the engine reaches the tool as a sentence: a damaged Cubase
// file by its name and line, a full disk by what it held, never a staged
// file or an error's own form; the log keeps those.
TEST(CLICommandRouterTest, EngineFailuresReachTheToolInWords) {
    LogCapture log;
    RouterRig rig;
    rig.ready();
    rig.complete(rig.engine->installScript());

    rig.services.writer.refuse(rig.services.home.scriptDirectory(), ENOSPC);
    EXPECT_EQ(rig.line("generate", {{"install", true}}),
              failure("internal", "Vexmoor could not save the MIDI Remote script: the disk is full."));
    const auto logged = logLines(log, "socket");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("request failed: ")) << logged[0];
    rig.services.writer.allowAll();

    test::writeFile(rig.services.home.home() / "Library/Preferences/Cubase 14/Key Commands.xml",
                    "<KeyCommands>\n<list>\n<item name=\"x\" <\n");
    EXPECT_EQ(rig.line("generate"),
              failure("scriptGeneration",
                      "The script could not be generated: Cubase's file “Key Commands.xml” is damaged at line 3."));
}

// The stop hot key ends a macro the tool started: the tool hears it was
// cancelled, not that it failed or ran.
TEST(CLICommandRouterTest, AMacroStoppedInTheAppAnswersCancelled) {
    RouterRig rig;
    rig.ready();
    rig.saveHeldMacro();

    std::atomic<bool> finished{false};
    std::string answer;
    std::thread client([&] {
        CLIClient c(rig.socketPath.string(), 10s);
        answer = encodeJSONText(c.call(request("macro run", {{"name", "Long"}}), 20s, false, [](const JSONValue&) {}));
        finished = true;
    });
    const bool running = rig.turnUntil([&] { return rig.engine->sequence().has_value(); });
    rig.engine->cancelSequence();
    const bool answered = rig.turnUntil([&] { return finished.load(); });
    client.join();
    ASSERT_TRUE(running && answered);
    EXPECT_EQ(answer, failure("cancelled", "Cancelled."));
}

// However a raw request ends, its message observer goes with it: a
// forgotten one would collect every later script message for good.
TEST(CLICommandRouterTest, DiagRawTakesBackItsObserverOnEveryWayOut) {
    RouterRig rig;
    rig.trackObservers = true;
    rig.ready();
    auto& tracked = *rig.tracked;
    // Between requests the router observes nothing.
    const auto own = tracked.liveObservers();
    ASSERT_TRUE(own.empty());
    const auto ping = bytes({0xF0, 0x7D, 0x03, 0xF7});

    struct Case {
        const char* name;
        Json arguments;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"replies collected", {{"bytes", ping}, {"waitMs", 20}}, true},
        {"no wait", {{"bytes", ping}, {"waitMs", 0}}, true},
        {"refused by the engine", {{"bytes", bytes({0xF0, 0x7D, 0x20, 0x80, 0xF7})}, {"force", true}}, false},
    };
    std::size_t added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto exchange = rig.call(request("diag raw", c.arguments), 5ms);
        EXPECT_EQ(exchange.response.isOK(), c.ok) << exchange.line();
        EXPECT_EQ(tracked.addedScriptMessageObservers(), ++added) << "the request did register one";
        EXPECT_EQ(tracked.liveObservers(), own);
    }

    // A client that leaves during the wait: the request is cancelled in
    // its sleep, long before the wait would end.
    std::atomic<bool> leave{false};
    std::thread client([&] {
        CLIClient c(rig.socketPath.string(), 10s);
        c.send(request("diag raw", {{"bytes", ping}, {"waitMs", 5000}}));
        while (!leave) std::this_thread::sleep_for(1ms);
        c.close();
    });
    const bool waiting = rig.turnUntil([&] { return tracked.liveObservers() != own; });
    leave = true;
    client.join();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(tracked.addedScriptMessageObservers(), ++added);
    EXPECT_TRUE(rig.turnUntil([&] { return tracked.liveObservers() == own; })) << "no virtual time passed";
}

TEST(CLICommandRouterTest, ScriptFailuresOfDiagnosticRequestsAreWorded) {
    RouterRig rig;
    rig.ready();
    using Op = ScriptProtocol::Op;
    struct Row {
        Op op;
        std::function<std::vector<Json>(ScriptTag)> answer;
        const char* cmd;
        Json arguments;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {Op::inspect,
         [](ScriptTag tag) { return std::vector<Json>{FakeScript::done(tag)}; },
         "diag inspect",
         {{"slot", 3}},
         failure("internal", "The script sent no answer for slot 3.")},
        {Op::availability,
         [](ScriptTag tag) { return std::vector<Json>{FakeScript::done(tag)}; },
         "diag canperform",
         {{"targets", {"Edit/Undo"}}},
         failure("internal", "The script sent no availability.")},
        {Op::inspect,
         [](ScriptTag tag) { return std::vector<Json>{FakeScript::error(tag, "oops")}; },
         "diag inspect",
         {{"slot", 3}},
         failure("oops", "The script failed with oops.")},
        {Op::inspect,
         [](ScriptTag tag) { return std::vector<Json>{FakeScript::error(tag, std::nullopt)}; },
         "diag inspect",
         {{"slot", 3}},
         failure("internal", "The script failed with internal.")},
        {Op::availability,
         [](ScriptTag tag) { return std::vector<Json>{FakeScript::error(tag, "noTrack")}; },
         "diag canperform",
         {{"targets", {"Edit/Undo"}}},
         failure("noTrack", "No track is selected in Cubase.")},
    };
    for (const Row& row : rows) {
        rig.services.script.setAnswer(row.op, [&row](const FakeScript::Request& r) { return row.answer(*r.tag); });
        EXPECT_EQ(rig.line(row.cmd, row.arguments), row.expected) << row.cmd;
        rig.services.script.setAnswer(row.op, {});
    }
}

TEST(CLICommandRouterTest, PingWithoutAnAnswerSaysWhy) {
    struct Case {
        const char* name;
        int cubases;
        bool installScript;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no Cubase", 0, false, failure("notConnected", "Cubase is not running.")},
        {"two Cubases", 2, false, failure("multipleInstances", "More than one Cubase is running.")},
        {"script not installed", 1, false,
         failure("notConnected", "The script is not installed: install it in Settings \u203A Cubase.")},
        {"silent script", 1, true, failure("timeout", "The script did not answer the ping.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterRig rig;
        for (int i = 0; i < c.cubases; ++i) rig.cubaseRunning(42 + i, i == 0);
        rig.services.script.answersPings = false;
        rig.ready(false);
        if (c.installScript) rig.complete(rig.engine->installScript());
        EXPECT_EQ(rig.line("diag ping", {}, 100ms), c.expected);
    }
}

TEST(CLICommandRouterTest, SequencesStreamEachProgressOnceInOrder) {
    RouterRig rig;
    rig.ready();
    UserMacro macro{.id = uuid(1), .name = "Mix Prep"};
    macro.steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 1),
                   MacroStep::item(ItemRef::command("Edit", "Redo"), 1),
                   MacroStep::item(ItemRef::command("Edit", "Select All"), 1)};
    rig.engine->saveMacro(macro);

    const auto check = [](const Exchange& exchange) {
        ASSERT_TRUE(exchange.response.isOK()) << exchange.line();
        ASSERT_FALSE(exchange.events.empty());
        std::vector<CLISequenceEvent> events;
        for (const auto& event : exchange.events) events.push_back(event.decode<CLISequenceEvent>());
        for (std::size_t i = 1; i < events.size(); ++i) {
            EXPECT_NE(events[i], events[i - 1]) << "a repeated progress is sent once";
            EXPECT_GE(events[i].step, events[i - 1].step) << "in order";
        }
        EXPECT_EQ(events.back().step, events.back().total);
    };

    const auto ran = rig.call(request("macro run", {{"name", "Mix Prep"}}));
    check(ran);
    EXPECT_EQ(ran.result().decode<CLIMacroRunResult>(),
              (CLIMacroRunResult{.id = uuid(1).string(), .name = "Mix Prep", .steps = 3}));
    EXPECT_EQ(ran.events.front().decode<CLISequenceEvent>(),
              (CLISequenceEvent{.title = "Mix Prep", .step = 1, .total = 3}));

    const auto repeated = rig.call(request("run", {{"target", "Edit/Undo"}, {"times", 3}}));
    check(repeated);
    EXPECT_EQ(repeated.result().decode<CLIRunResult>().times, 3);
}

TEST(CLICommandRouterTest, AClientThatGoesCancelsItsMacro) {
    RouterRig rig;
    rig.ready();
    rig.saveHeldMacro();

    std::atomic<bool> leave{false};
    std::atomic<bool> gone{false};
    std::thread client([&] {
        CLIClient c(rig.socketPath.string(), 10s);
        c.send(request("macro run", {{"name", "Long"}}));
        while (!leave) std::this_thread::sleep_for(1ms);
        c.close();
        gone = true;
    });
    ASSERT_TRUE(rig.turnUntil([&] { return rig.engine->sequence().has_value(); }));
    leave = true;
    ASSERT_TRUE(rig.turnUntil([&] { return gone.load(); }));
    client.join();
    ASSERT_TRUE(rig.turnUntil([&] { return rig.server->connectionCount() == 0; }));
    rig.settle();
    EXPECT_FALSE(rig.engine->sequence().has_value()) << "the macro stopped with its client";
    EXPECT_LE(rig.services.script.requests().size(), 64u);
}

TEST(CLICommandRouterTest, QuitIsAnsweredAndItsOutputWrittenBeforeTheAppEnds) {
    RouterRig rig;
    rig.ready();
    std::atomic<bool> terminated{false};
    std::atomic<bool> quitting{false};
    std::optional<bool> flushedBeforeTheEnd;
    rig.engine->setAppHooks({.terminate = [&] { terminated = true; }});
    rig.router->setQuitFlush([&] {
        quitting = true;
        flushedBeforeTheEnd = rig.server->writePendingOutput(CLICommandRouter::quitFlushLimit) && !terminated;
    });

    // Enough answers before the quit that the socket cannot hold them all
    // while the client does not read (and well below the 8 MiB cut-off).
    constexpr int finds = 400;
    std::atomic<bool> finished{false};
    std::vector<std::int64_t> answered;
    std::thread client([&] {
        CLIClient c(rig.socketPath.string(), 10s);
        for (int i = 1; i <= finds; ++i)
            c.send(CLIRequest{.id = i, .cmd = "find", .args = args({{"text", "e"}, {"limit", 10}})});
        c.send(CLIRequest{.id = finds + 1, .cmd = "quit"});
        // The client reads only once the quit has begun: the flush waits.
        while (!quitting) std::this_thread::sleep_for(1ms);
        try {
            while (answered.empty() || answered.back() != finds + 1) {
                const auto message = c.receive(BootClock::now() + 5s);
                if (const auto* response = std::get_if<CLIResponse>(&message.value)) answered.push_back(response->id);
            }
        } catch (const CLIClientError&) {
        }
        finished = true;
    });
    ASSERT_TRUE(rig.turnUntil([&] { return finished.load() && terminated.load(); }));
    client.join();
    EXPECT_EQ(flushedBeforeTheEnd, true) << "every answer left before the engine quit";
    ASSERT_EQ(answered.size(), static_cast<std::size_t>(finds + 1));
    EXPECT_EQ(answered.back(), finds + 1) << "quit answered, after everything asked before it";
    EXPECT_FALSE(rig.engine->isStarted());
}

TEST(CLICommandRouterTest, BurstTalliesEveryRunAndReportsEachAsItEnds) {
    RouterRig rig;
    rig.ready();
    const auto burst = [&](Json arguments) {
        const auto exchange = rig.call(request("diag burst", arguments), 5ms);
        EXPECT_TRUE(exchange.response.isOK()) << exchange.line();
        std::vector<CLIBurstEvent> events;
        for (const auto& event : exchange.events) events.push_back(event.decode<CLIBurstEvent>());
        return std::pair{exchange.result().decode<CLIBurstResult>(), events};
    };

    const auto [result, events] = burst({{"target", "Edit/Undo"}, {"count", 3}, {"intervalMs", 0}});
    EXPECT_EQ(result.ref, "cmd:Edit/Undo");
    EXPECT_EQ(result.title, "Undo");
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.done, 3);
    EXPECT_EQ(result.failed, 0);
    ASSERT_EQ(events.size(), 3u);
    std::set<std::int64_t> indexes;
    for (const auto& event : events) {
        indexes.insert(event.index);
        EXPECT_EQ(event.count, 3);
        EXPECT_EQ(event.outcome.status, CLIRunOutcome::Status::done);
    }
    EXPECT_EQ(indexes, (std::set<std::int64_t>{1, 2, 3}));

    rig.services.script.setAnswer(ScriptProtocol::Op::run, [](const FakeScript::Request& r) {
        return std::vector<Json>{FakeScript::error(*r.tag, "bindFailed")};
    });
    const auto [failing, failures] = burst({{"target", "Edit/Undo"}, {"count", 2}, {"intervalMs", 30}});
    EXPECT_EQ(failing.done, 0);
    EXPECT_EQ(failing.failed, 2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures.front().outcome, (CLIRunOutcome{.status = CLIRunOutcome::Status::failed, .code = "bindFailed"}));
}

TEST(CLICommandRouterTest, FindKeepsTheBestRowsThatFitOneLine) {
    RouterRig rig;
    rig.ready();
    // Long names, so that a few hundred rows exceed one protocol line; their
    // lengths differ, so that the rank order is not the order of saving.
    for (std::uint8_t i = 1; i <= 250; ++i)
        rig.engine->saveMacro(UserMacro{.id = uuid(i),
                                        .name = "Zebra " + std::to_string(i) + " " + std::string(300 + i * 37 % 101, 'q')});
    rig.settle();

    const auto exchange = rig.call(request("find", {{"text", "zebra"}, {"limit", 500}}));
    ASSERT_TRUE(exchange.response.isOK()) << exchange.line().substr(0, 300);
    const auto result = exchange.result().decode<CLIFindResult>();
    EXPECT_FALSE(result.items.empty());
    EXPECT_LT(result.items.size(), 250u) << "rows dropped from the end";
    EXPECT_LE(CLILineFramer::makeEncoder().encode(result).size(), 65280u);
    EXPECT_LE(CLILineFramer::encodeLine(exchange.response).size(), 65536u);

    // The rows kept are the best ones in rank order: asking for just that
    // many, which fit whole, gives the same rows.
    const auto top =
        rig.call(request("find", {{"text", "zebra"}, {"limit", static_cast<std::int64_t>(result.items.size())}}));
    ASSERT_TRUE(top.response.isOK()) << top.line().substr(0, 300);
    const auto refs = [](const CLIFindResult& found) {
        std::vector<std::string> keys;
        for (const auto& item : found.items) keys.push_back(item.ref);
        return keys;
    };
    EXPECT_EQ(refs(result), refs(top.result().decode<CLIFindResult>()));
    EXPECT_TRUE(std::is_sorted(result.items.begin(), result.items.end(),
                               [](const CLIFoundItem& a, const CLIFoundItem& b) { return a.score > b.score; }));
    EXPECT_GT(result.items.front().score, result.items.back().score) << "the rows differ in rank";
}

// Finds rank over copies of the engine's values, kept between finds: each
// change the engine reports makes the next find see it.
TEST(CLICommandRouterTest, FindRanksWhatTheEngineHoldsAfterEachChange) {
    RouterRig rig;
    rig.ready();
    const auto refs = [&rig] {
        const auto exchange = rig.call(request("find", {{"text", "tidy"}}));
        EXPECT_TRUE(exchange.response.isOK()) << exchange.line();
        std::vector<std::string> keys;
        for (const auto& item : exchange.result().decode<CLIFindResult>().items) keys.push_back(item.ref);
        return keys;
    };
    const std::string macro = ItemRef::macro(uuid(1)).storageKey();
    EXPECT_TRUE(refs().empty());

    rig.engine->saveMacro(UserMacro{.id = uuid(1), .name = "Tidy Up"});
    rig.settle();
    EXPECT_EQ(refs(), std::vector<std::string>{macro}) << "a macro saved";

    rig.engine->updateLibrary(
        [](Library& library) { library.hidden.push_back(Library::HiddenEntry::item(ItemRef::macro(uuid(1)))); });
    rig.settle();
    EXPECT_TRUE(refs().empty()) << "the macro hidden";

    // A command row takes its keys from the catalog the find ranked over.
    const auto undoKeys = [&rig] {
        const auto exchange = rig.call(request("find", {{"text", "undo"}}));
        EXPECT_TRUE(exchange.response.isOK()) << exchange.line();
        const auto items = exchange.result().decode<CLIFindResult>().items;
        return items.empty() ? std::vector<std::string>{"(no row)"} : items.front().keys;
    };
    EXPECT_EQ(undoKeys(), std::vector<std::string>{"Command+Z"});
    const fs::path keyCommands = rig.services.home.installPreferences() / "Key Commands.xml";
    std::string xml = readFile(keyCommands);
    const auto bound = xml.find("\"Command+Z\"");
    ASSERT_NE(bound, std::string::npos);
    xml.replace(bound, std::string("\"Command+Z\"").size(), "\"Command+Y\"");
    AtomicFile::write(xml, keyCommands, 0600);
    rig.complete(rig.engine->reloadCatalog(true));
    rig.settle();
    EXPECT_EQ(undoKeys(), std::vector<std::string>{"Command+Y"}) << "Undo bound anew";
}

// A run learned and a favorite added reach the very next find: the item
// climbs to the top of the rows. The favorite is found while the engine
// still builds the index over the new library.
TEST(CLICommandRouterTest, FindSeesTheRunLearnedAndTheFavoriteAddedJustBefore) {
    const ItemRef selectNone = ItemRef::command("Edit", "Select None");
    struct Case {
        const char* name;
        std::function<void(RouterRig&)> change;
    };
    const Case cases[] = {
        {"a run from the palette learned",
         [&](RouterRig& rig) {
             const auto outcome = rig.complete(rig.engine->run(
                 {.ref = selectNone, .origin = ExecutionRequest::Origin::palette(std::nullopt, {})}));
             ASSERT_EQ(outcome, ExecutionOutcome::done());
             rig.settle();
         }},
        {"a favorite added",
         [&](RouterRig& rig) {
             rig.services.worker->hold();
             rig.engine->updateLibrary([&](Library& library) { library.favorites.push_back(selectNone); });
             ASSERT_EQ(rig.services.worker->heldCount(), 1u) << "the index over the new library is on its way";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RouterRig rig;
        rig.ready();
        const auto rows = [&rig] {
            const auto exchange = rig.call(request("find", {{"text", "select"}}));
            EXPECT_TRUE(exchange.response.isOK()) << exchange.line();
            std::vector<std::string> keys;
            for (const auto& item : exchange.result().decode<CLIFindResult>().items) keys.push_back(item.ref);
            return keys;
        };
        const auto before = rows();
        ASSERT_FALSE(before.empty());
        ASSERT_NE(before.front(), selectNone.storageKey());
        c.change(rig);
        const auto after = rows();
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front(), selectNone.storageKey());
        rig.services.worker->release();
    }
}

TEST(CLICommandRouterTest, AccessibilityDiagnosticsRunThroughTheRouter) {
    RouterRig rig;
    rig.backend.setTrust({.isTrusted = true, .codeSigning = {.executable = "/opt/vexmoor/bin/Vexmoor"}});
    rig.backend.setMenuSnapshot([] {
        return MenuSnapshot(
            {{.path = {"Edit", "Undo"}, .isEnabled = true}, {.path = {"Edit", "Redo"}, .isEnabled = false}});
    });
    rig.ready();

    const auto ax = rig.call(request("diag ax")).result().decode<CLIAXResult>();
    EXPECT_TRUE(ax.isTrusted);
    EXPECT_TRUE(ax.cubaseRunning);
    EXPECT_EQ(ax.executable, "/opt/vexmoor/bin/Vexmoor");

    const auto snap = rig.call(request("diag snap", {{"name", " before "}})).result().decode<CLISnapResult>();
    EXPECT_EQ(snap.name, "before");
    EXPECT_EQ(snap.entries, 2);
    EXPECT_EQ(snap.enabled, 1);
    EXPECT_EQ(rig.line("diag diff", {{"before", "before"}, {"after", "before"}}),
              R"({"id":1,"ok":true,"result":{"changes":[]},"v":1})");
    EXPECT_EQ(rig.line("diag diff", {{"before", "before"}, {"after", "never"}}),
              failure("notFound", "There is no readable snapshot called \u201Cnever\u201D. Linux offers no "
                                  "Accessibility access to Cubase's menus, so none can be taken here."));
    EXPECT_EQ(rig.line("diag lag", {{"seconds", 0.5}}), failure("usage", "--seconds must be between 1 and 600."));
    EXPECT_EQ(rig.line("diag snap", {{"name", "a/b"}}),
              failure("usage", "A snapshot name has letters, digits, spaces, - and _ only."));

    rig.backend.setSelection([] {
        return AccessibilityDiagnostics::SelectionReport{
            .indicators = {{SelectionIndicator::audioSelected, {"Audio", "Open Sample Editor"}, true}},
            .undoTitle = "Undo Split",
            .selection = SelectionKind::audio,
            .discovery = std::chrono::microseconds(1500),
            .averageRead = std::chrono::microseconds(250),
        };
    });
    EXPECT_EQ(rig.line("diag selection", {{"ignored", 1}}),
              R"({"id":1,"ok":true,"result":{"cubaseFrontmost":true,"discoveryMs":1.5,"indicators":[{"isEnabled":true,)"
              R"("name":"audioSelected","path":["Audio","Open Sample Editor"]}],"readMs":0.25,"selection":"audio",)"
              R"("undoTitle":"Undo Split"},"v":1})");

    // A finished measurement: its reads relative to the request's start.
    const double start =
        std::chrono::duration<double>(rig.services.time.clock().monotonicNow().time_since_epoch()).count();
    rig.backend.setLag([start] {
        return std::vector<LagSample>{{start + 0.1, 0.010}, {start + 0.25, 0.080}, {start + 0.5, 0.020}};
    });
    const auto lag = rig.call(request("diag lag", {{"seconds", 1}, {"thresholdMs", 50}}));
    ASSERT_TRUE(lag.response.isOK()) << lag.line();
    const auto measured = lag.result().decode<CLILagResult>();
    EXPECT_EQ(measured.seconds, 1);
    EXPECT_EQ(measured.samples, 3);
    EXPECT_NEAR(measured.maxMs.value_or(0), 80, 1e-6);
    ASSERT_EQ(measured.stalls.size(), 1u);
    EXPECT_NEAR(measured.stalls[0].at, 0.25, 1e-6);
    EXPECT_NEAR(measured.stalls[0].ms, 80, 1e-6);
}

TEST(CLICommandRouterTest, MenuMapIsBuiltThroughTheRouter) {
    RouterRig rig;
    rig.services.system->trusted = true;
    rig.services.accessibility->menuBar = {MenuEntry{.path = {"Edit", "Undo"}, .isEnabled = true},
                                           MenuEntry{.path = {"Edit", "Redo"}, .isEnabled = true}};
    rig.ready();
    rig.scriptSends(Json{{"t", "ctx"},
                         {"isFull", true},
                         {"epoch", 1},
                         {"settled", true},
                         {"transport", Json{{"play", false}, {"rec", false}}}});
    EXPECT_EQ(rig.line("diag menumap"),
              R"({"id":1,"ok":true,"result":{"builtAt":"2024-01-01T00:00:00Z","mappedCommands":2,"totalCommands":7},"v":1})");
    EXPECT_EQ(rig.engine->menuPaths().size(), 2u);
}

// On a desktop without Accessibility nothing the user does makes these
// commands run: they say so before anything about Cubase or the arguments.
// Where Accessibility exists, Cubase and the arguments are checked first.
TEST(CLICommandRouterTest, CommandsThatNeedAccessibilityRefuseFirstWhereTheDesktopHasNone) {
    const std::string unavailable =
        failure("notTrusted", "Vexmoor cannot read Cubase's interface: Linux offers no Accessibility access to it.");
    const std::string notRunning = failure("notConnected", "Cubase is not running.");
    struct Request {
        std::string cmd;
        Json arguments;
        std::string whereOffered;  // the answer without Cubase, on a desktop with Accessibility
    };
    const std::vector<Request> requests = {
        {"diag selection", Json::object(), notRunning},
        {"diag snap", {{"name", "before"}}, notRunning},
        {"diag snap", {{"name", "a/b"}}, failure("usage", "A snapshot name has letters, digits, spaces, - and _ only.")},
        {"diag lag", {{"seconds", 1}}, notRunning},
        {"diag lag", {{"seconds", 0.5}}, failure("usage", "--seconds must be between 1 and 600.")},
        {"diag menumap", Json::object(), notRunning},
    };
    struct Desktop {
        const char* name;
        bool offered;
        int cubases;
    };
    const Desktop desktops[] = {
        {"no Accessibility, no Cubase", false, 0},
        {"no Accessibility, Cubase connected", false, 1},
        {"no Accessibility, two Cubases", false, 2},
        {"Accessibility, no Cubase", true, 0},
    };
    for (const Desktop& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        RouterRig rig;
        rig.services.system->offered = desktop.offered;
        if (desktop.cubases == 2) {
            rig.cubaseRunning(42, true);
            rig.cubaseRunning(43, false);
        }
        rig.ready(desktop.cubases == 1);
        for (const Request& request : requests) {
            const std::string answer = rig.line(request.cmd, request.arguments);
            EXPECT_EQ(answer, desktop.offered ? request.whereOffered : unavailable)
                << request.cmd << " " << request.arguments.dump();
        }
        if (!desktop.offered) {
            EXPECT_TRUE(rig.backend.calls().empty()) << "nothing was read";
            // The other diagnostics still answer.
            EXPECT_TRUE(rig.call(request("diag ax")).response.isOK());
            EXPECT_EQ(rig.line("diag diff", {{"before", "a"}, {"after", "b"}}),
                      failure("notFound", "There is no readable snapshot called \u201Ca\u201D. Linux offers no "
                                          "Accessibility access to Cubase's menus, so none can be taken here."));
        }
    }
}

// The real engine over the real MIDI bridge, the generated script in the
// host simulator at the bridge's far end, the router and server over a real
// socket: what the tool does reaches the simulated Cubase.
class E2ERouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto node = nodeExecutable();
        if (!node) GTEST_SKIP() << "node.js is not on PATH: the end-to-end tests run the script in the host simulator";
        rig.services.home.installPreferences();
        makeBridgedEngine(rig);
        rig.ready(false);
        // The plug-in manager comes with 15.0.20.
        cubase = launchSimulatedCubase(
            rig, *node,
            Json{{"version", "15.0.20"},
                 {"selected", 0},
                 {"unavailableCommands", Json::array({Json::array({"Transport", "Start"})})},
                 {"tracks", {{{"uid", "track-1"}, {"name", "Bass"}, {"type", "AudioChannel"}}}},
                 {"collections",
                  {{{"name", "Default"},
                    {"entries", {{{"name", "Reverb"}, {"uid", uid}, {"vendor", "Tesk"}, {"version", "1.0"}}}}}}}});
        ASSERT_FALSE(HasFailure());
    }
    std::vector<Json> recordsOf(const std::string& event) { return cubase->records(event); }

    RouterRig rig;
    std::unique_ptr<SimulatedCubase> cubase;
};

TEST_F(E2ERouterTest, RunTriggersTheCommandInCubase) {
    const auto ran = rig.call(request("run", {{"target", "Edit/Undo"}}));
    ASSERT_TRUE(ran.response.isOK()) << ran.line();
    ASSERT_TRUE(rig.turnUntil([&] { return !recordsOf("command").empty(); }));
    const Json command = recordsOf("command").front();
    EXPECT_EQ(command.at("category"), "Edit");
    EXPECT_EQ(command.at("name"), "Undo");
}

TEST_F(E2ERouterTest, PingAndCanPerformAskTheScript) {
    const auto ping = rig.call(request("diag ping"));
    ASSERT_TRUE(ping.response.isOK()) << ping.line();
    const auto result = ping.result().decode<CLIPingResult>();
    EXPECT_EQ(result.hash, rig.engine->status().script.loaded->hash);
    EXPECT_EQ(result.proto, 2);
    EXPECT_GT(result.commands.value_or(0), 0);

    const auto states = rig.call(request("diag canperform", {{"targets", {"Edit/Undo", "Transport/Start"}}}));
    ASSERT_TRUE(states.response.isOK()) << states.line();
    const auto entries = states.result().decode<CLICanPerformResult>().commands;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].command, "Edit/Undo");
    EXPECT_EQ(entries[1].command, "Transport/Start");
    EXPECT_EQ(entries[0].state, CLICanPerformResult::Entry::State::available);
    EXPECT_EQ(entries[1].state, CLICanPerformResult::Entry::State::unavailable) << "the scenario's Cubase says no";
}

TEST_F(E2ERouterTest, PluginInsertFillsASlot) {
    ASSERT_TRUE(rig.turnUntil([&] { return rig.engine->context().track.has_value(); }))
        << "the script reports the selected track";
    const auto inserted = rig.call(request("plugin insert", {{"plugin", uid}, {"slot", 1}}));
    ASSERT_TRUE(inserted.response.isOK()) << inserted.line();
    EXPECT_EQ(inserted.result().decode<CLIPluginResult>().slot, 1);
    ASSERT_TRUE(rig.turnUntil([&] { return !recordsOf("pluginSet").empty(); }));
    const Json set = recordsOf("pluginSet").front();
    EXPECT_EQ(set.at("uid"), uid);
    EXPECT_EQ(set.at("slot"), 1);
    EXPECT_EQ(set.at("accepted"), true);
}

}  // namespace
}  // namespace vexmoor
