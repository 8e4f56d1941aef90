/*
 * Stands in for the running app in the tool's tests. `answer` maps each request's command name to
 * fixed records encoded as JSON, sending progress events through the sink before the result where
 * a command has steps. `startScenario` either runs the real `CLIServerThread` around `answer`
 * (this build's number, another build's, or no room for any connection), or a `ScriptedServer`
 * that plays a raw exchange on each connection. The returned pointer keeps that server alive until
 * the last copy is dropped.
 */
#include "ScriptedApp.hpp"

#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLIDiagnosticRecords.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "ToolFixture.hpp"
#include "support/CLIServerThread.hpp"

#include <stdexcept>

namespace vexmoor::test {

namespace {

// Appended to a find row's title and to the track name, so those fields reach the tool with these
// raw control bytes in them.
const std::string hostile = "\x1b[2J\x1b]0;owned\x07\r\x7f\xC2\x9B" "31m";

// Fixed values, with two hotkeys: one registered and one not.
CLIStatusReport statusReport() {
    return {
        .connection = "connected",
        .appVersion = "1.0",
        .appBuild = "1",
        .catalog = "ok",
        .plugins = "noCache",
        .catalogCommands = 900,
        .catalogPlugins = 3,
        .ports = "ok",
        .accessibility = "notGranted",
        .documents = "ok",
        .hotkeys = {{.purpose = "palette", .keyCode = 0, .modifiers = 10, .isRegistered = true},
                    {.purpose = "stop", .keyCode = 50, .modifiers = 1, .isRegistered = false}},
        .launchAtLogin = "off",
    };
}

// Dispatches on `request.cmd` alone; a name that no branch matches throws `unknownCommand`,
// quoting the name.
Task<JSONValue> answer(CLIRequest request, CLIEventSink sink) {
    const std::string& cmd = request.cmd;
    if (cmd == "find") {
        // Two rows: an exact command match with id and score, and a plugin whose title and vendor
        // carry control bytes.
        co_return JSONValue::encoding(CLIFindResult{.items = {
            {.ref = "cmd:Transport/Tempo Track", .kind = "command", .title = "Tempo Track",
             .qualifiedName = "Transport/Tempo Track", .id = 30, .isExact = true, .score = 1},
            {.ref = "plugin:X", .kind = "plugin", .title = "Tempo " + hostile, .vendor = "Evil\x1b[0m"},
        }});
    }
    if (cmd == "status") co_return JSONValue::encoding(statusReport());
    if (cmd == "ctx") {
        co_return JSONValue::encoding(ContextSnapshot{
            .epoch = 3, .settled = true, .track = TrackInfo{.name = "Bass" + hostile, .kind = TrackKind::audio}});
    }
    if (cmd == "run") {
        const auto args = request.decodeArgs<CLIRunArgs>();
        const std::int64_t times = args.times.value_or(1);
        // Progress is sent only for more than one time: `--times 3` sends steps 1, 2 and 3 of 3,
        // then the result with times 3; without `times` the value is 1 and no event is sent.
        for (std::int64_t step = 1; times > 1 && step <= times; ++step)
            sink.sendEncoding(CLISequenceEvent{.title = "Undo", .step = step, .total = times});
        co_return JSONValue::encoding(CLIRunResult{.ref = "cmd:Edit/Undo", .title = "Undo", .times = times});
    }
    // "Tidy Up" has three steps, the first run twice, so its progress
    // counts four; "Solo" has one.
    if (cmd == "macro run") {
        // Any name other than "Solo" is answered as "Tidy Up".
        const bool solo = request.decodeArgs<CLIMacroRunArgs>().name == "Solo";
        const std::string name = solo ? "Solo" : "Tidy Up";
        // Progress counts the steps run (4), while the result counts the macro's own steps (3).
        const std::int64_t total = solo ? 1 : 4;
        for (std::int64_t step = 1; step <= total; ++step)
            sink.sendEncoding(CLISequenceEvent{.title = name, .step = step, .total = total});
        co_return JSONValue::encoding(
            CLIMacroRunResult{.id = "5D1B0C6E-58F1-4A7B-9E55-3C1F0D2B7A11", .name = name, .steps = solo ? 1 : 3});
    }
    if (cmd == "generate") co_return JSONValue::encoding(CLIGenerateResult{.commands = 1, .plugins = 2});
    // Slot 5 is empty; the others hold an EQ with one parameter.
    if (cmd == "diag inspect") {
        // Slot 5 keeps `nodes` empty; any other slot gets an insert slot at depth 0 with one
        // child, and a plugin at depth 1 with one parameter.
        const std::int64_t slot = request.decodeArgs<CLIInspectArgs>().slot;
        CLIInspectResult result{.slot = slot};
        if (slot != 5) {
            result.nodes = {
                {.id = 10101, .depth = 0, .type = "InsertSlot", .title = "EQ", .children = 1, .parameters = 0},
                {.id = 10501,
                 .depth = 1,
                 .type = "Plugin",
                 .title = "EQ",
                 .uid = "0A1B",
                 .children = 0,
                 .parameters = 1}};
        }
        co_return JSONValue::encoding(result);
    }
    // Always refused, with the code `noTrack`.
    if (cmd == "plugin insert") throw CLIError("noTrack", "No track is selected in Cubase.");
    if (cmd == "diag lag") {
        // Two progress events at 1 and 2 seconds, then a track change dated 1.5 with epoch 4, so
        // events arrive out of elapsed order.
        for (double second = 1; second <= 2; ++second)
            sink.sendEncoding(CLILagEvent{.elapsed = second, .duration = 2, .trackChanges = 0});
        sink.sendEncoding(CLILagEvent{.kind = CLILagEvent::Kind::trackChange, .elapsed = 1.5, .duration = 2,
                                      .trackChanges = 1, .epoch = 4});
        co_return JSONValue::encoding(CLILagResult{.seconds = 2, .samples = 40, .p50Ms = 1.25, .thresholdMs = 50});
    }
    // More than one protocol line holds: the server answers tooLarge.
    if (cmd == "diag raw") co_return JSONValue(std::string(70000, 'r'));
    // These three are answered with a null result.
    if (cmd == "quit" || cmd == "show" || cmd == "settings") co_return JSONValue(nullptr);
    throw CLIError(CLIErrorCode::unknownCommand, "Unknown command “" + cmd + "”.");
}

}  // namespace

CLIRequestHandler scriptedAppHandler() { return answer; }

std::shared_ptr<void> startScenario(const std::string& name, const std::filesystem::path& socketPath) {
    // The greeting the scripted servers write by hand, as one newline-ended protocol line: this
    // build's number, hello 1, proto 1.
    const std::string hello = "{\"build\":\"" + std::string(builtBuildNumber()) + "\",\"hello\":1,\"proto\":1}\n";
    if (name == "app") return std::make_shared<CLIServerThread>(socketPath, std::string(builtBuildNumber()), answer);
    // Same handler, but the build number "123" differs from this build's.
    if (name == "otherBuild") return std::make_shared<CLIServerThread>(socketPath, "123", answer);
    // The app's server with no room for one more connection.
    if (name == "full")
        return std::make_shared<CLIServerThread>(socketPath, std::string(builtBuildNumber()), answer,
                                                 CLIServerLimits{.maxConnections = 0});
    // Takes the connection and says nothing until the tool gives up.
    if (name == "noHello") return std::make_shared<ScriptedServer>(socketPath, [](int fd) { readLine(fd); });
    // Greets, reads the tool's request line, then returns without writing any answer.
    if (name == "disconnect") {
        return std::make_shared<ScriptedServer>(socketPath, [hello](int fd) {
            writeAll(fd, hello);
            readLine(fd);
        });
    }
    if (name == "garbage") {
        // After the greeting and one request line, writes control bytes and text that is not JSON
        // as the answer line, then reads one more line.
        return std::make_shared<ScriptedServer>(socketPath, [hello](int fd) {
            writeAll(fd, hello);
            readLine(fd);
            writeAll(fd, "\x1b]0;owned\x07{not json\n");
            readLine(fd);
        });
    }
    // Any other scenario name is refused here, before anything listens on the socket.
    throw std::invalid_argument("no scenario " + name);
}

}  // namespace vexmoor::test
