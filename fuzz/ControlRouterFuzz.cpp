// One control-socket request line as any local process could send it, read
// by the app's own connection, run by its router against the real engine
// over the test kit's fakes (a connected Cubase, a small catalog), with the
// script's replies taken from the input too; then the answer lines as the
// client reads them. Every line the app writes is a protocol line of at
// most 64 KiB: the hello, events of the request, then exactly one response
// for its id, or the malformed-request answer; no exception escapes.
//
// Input: the request line; then the script's replies, one JSON object a
// line: each request of the engine is answered with all of them, its tag
// put in where a reply has none. A line starting with "!" is sent by the
// script unasked, before the request. Without replies the script answers
// as the real one does.
//
// "quit" and "generate" are left out: one ends the engine, the other
// writes a new script for minutes of fuzzing time.

#include "FuzzSupport.hpp"

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "PaletteServices/IPC/CLIConnection.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "kit/EngineRig.hpp"
#include "kit/FakeDiagnosticsBackend.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vexmoor;

namespace {

using namespace std::chrono_literals;

constexpr const char* hash = "1234abcd";
const std::string build = "fuzz-build";

// The engine with one Cubase connected, every catalog command bound, and
// the router over it; made again when a request ends the engine.
struct Rig {
    test::EngineRig engine;
    test::FakeDiagnosticsBackend diagnostics;
    std::shared_ptr<CLICommandRouter> router;
    std::shared_ptr<const CLIRequestHandler> handler;

    Rig() {
        engine.services.home.installPreferences("Cubase 14", "cubase-preferences-plugins");
        engine.cubaseRunning();
        engine.start();
        CommandIdMap ids;
        for (const Command& command : engine.engine->catalog().commands) ids.emplace(command.id, command.key);
        auto manifest = CommandManifest::make(std::move(ids), 2, 3, 128, CubaseProduct::cubase, "14.0.20", Date{});
        manifest.hash = hash;
        const AppPaths& paths = engine.services.home.paths();
        std::filesystem::create_directories(paths.manifestsDirectory());
        AtomicFile::write(manifest.encoded(), paths.manifest(hash), 0600);
        engine.engine->setPaletteRequestHandler([](const PaletteRequest&) {});
        engine.engine->setAppHooks({.openSettings = [](std::optional<std::string>) {}, .terminate = [] {}});
        connect();
        auto& time = engine.services.time;
        router = CLICommandRouter::make(engine.engine, paths, diagnostics.backend(), time.executor, time.executor,
                                        time.clock(), {.version = "1.0", .build = build});
        handler = std::make_shared<const CLIRequestHandler>(router->requestHandler());
    }

    void connect() {
        if (engine.connection() != ConnectionState::connected) engine.scriptSends(engine.hello(hash));
    }
};

Rig& rig() {
    static std::unique_ptr<Rig> made;
    if (!made || !made->engine.engine->isStarted()) {
        made.reset();
        made = std::make_unique<Rig>();
    }
    return *made;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        out.push_back(line);
        text.remove_prefix(std::min(text.size(), line.size() + 1));
    }
    return out;
}

// The script's replies of the input; a reply without a tag gets the
// request's.
void scriptAnswers(Rig& r, const std::vector<Json>& replies) {
    for (const auto op : ScriptProtocol::allOps) {
        if (op == ScriptProtocol::Op::ping || op == ScriptProtocol::Op::cancel) continue;
        if (replies.empty()) {
            r.engine.services.script.setAnswer(op, {});
            continue;
        }
        r.engine.services.script.setAnswer(op, [replies](const test::FakeScript::Request& request) {
            std::vector<Json> tagged = replies;
            for (Json& reply : tagged)
                if (!reply.contains("tag") && request.tag) reply["tag"] = request.tag->rawValue();
            return tagged;
        });
    }
}

// What the connection wrote, until the response or the end of the
// exchange.
struct Answer {
    std::string bytes;
    bool closed = false;

    bool hasResponse() const { return bytes.find("\"ok\":") != std::string::npos; }
};

Answer converse(Rig& r, const std::string& line) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(pair[1], F_SETFL, ::fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    FileDescriptor client(pair[1]);
    auto& executor = r.engine.services.time.executor;
    auto budget = std::make_shared<CLIOutputBudget>(executor, CLIServer::outputBudgetBytes,
                                                    CLIServer::outputBudgetBytes / CLIServer::maxConnections);
    auto connection =
        std::make_shared<CLIConnection>(executor, FileDescriptor(pair[0]), r.handler, budget, [](CLIConnection&) {});
    connection->start(CLIHello{.build = build});

    Answer answer;
    std::string_view unsent = line;
    const auto realEnd = std::chrono::steady_clock::now() + 5s;
    for (int turn = 0; turn < 20000 && !answer.closed; ++turn) {
        if (!unsent.empty()) {
            const ssize_t sent = ::send(client.get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
            if (sent > 0) unsent.remove_prefix(static_cast<std::size_t>(sent));
        }
        std::size_t ran = executor.pollDescriptors();
        ran += executor.runUntilIdle();
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::recv(client.get(), buffer, sizeof buffer, 0);
            if (count > 0) {
                answer.bytes.append(buffer, static_cast<std::size_t>(count));
                ++ran;
                continue;
            }
            if (count == 0) answer.closed = true;
            break;
        }
        if (unsent.empty() && answer.hasResponse()) break;
        if (ran > 0) continue;
        // Nothing ready: time moves on to the next timer, or another thread
        // (a diagnostic's) is at work.
        if (executor.nextDeadline())
            executor.advance(*executor.nextDeadline() - executor.clock().monotonicNow());
        else if (std::chrono::steady_clock::now() < realEnd)
            std::this_thread::sleep_for(1ms);
        else
            break;
    }
    connection->close();
    executor.runUntilIdle();
    return answer;
}

void requireProtocol(const Answer& answer, const std::string& requestLine) {
    std::optional<CLIRequest> request;
    try {
        request = CLILineFramer::decodeLine<CLIRequest>(requestLine);
    } catch (const DecodingError&) {
    }
    const auto all = lines(answer.bytes);
    std::string hello = CLILineFramer::encodeLine(CLIHello{.build = build});
    hello.pop_back();
    fuzz::require(!all.empty() && all.front() == hello, "the hello comes first");
    int responses = 0;
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::string_view line = all[i];
        fuzz::require(line.size() <= CLILineFramer::maxLineLength, "no line is longer than 64 KiB");
        if (i + 1 == all.size() && answer.bytes.back() != '\n') break;  // cut off by the end of the exchange
        const auto message = CLILineFramer::decodeLine<CLIServerMessage>(line);
        fuzz::require(responses == 0, "nothing follows the response");
        if (const auto* event = std::get_if<CLIStreamEvent>(&message.value)) {
            fuzz::require(request && event->id == request->id, "events carry their request's id");
        } else if (const auto* response = std::get_if<CLIResponse>(&message.value)) {
            ++responses;
            if (request) fuzz::require(response->id == request->id || response->id == 0, "the response has its id");
            if (const CLIError* error = response->error()) {
                fuzz::require(!error->code().rawValue.empty(), "a failure has a code");
                fuzz::require(!error->message().empty(), "a failure says why");
                if (!request) fuzz::require(error->code() == CLIErrorCode::badRequest ||
                                                error->code() == CLIErrorCode::tooLarge,
                                            "a line that is no request is refused as such");
            } else {
                fuzz::require(request.has_value(), "only a request succeeds");
            }
        } else {
            fuzz::require(false, "one hello only");
        }
    }
    fuzz::require(responses == 1 || answer.closed, "every request is answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto all = lines(fuzz::text(data, size));
    if (all.empty()) return 0;
    std::string requestLine(all.front());
    while (!requestLine.empty() && requestLine.back() == '\r') requestLine.pop_back();
    if (requestLine.empty()) return 0;  // skipped by the reader: nothing to answer
    try {
        const auto request = CLILineFramer::decodeLine<CLIRequest>(requestLine);
        if (request.cmd == "quit" || request.cmd == "generate") return 0;
    } catch (const DecodingError&) {
    }

    Rig& r = rig();
    std::vector<Json> replies;
    for (std::size_t i = 1; i < all.size(); ++i) {
        const bool unasked = !all[i].empty() && all[i].front() == '!';
        Json reply;
        try {
            reply = parseJSONText(unasked ? all[i].substr(1) : all[i]);
        } catch (const DecodingError&) {
            continue;
        }
        if (!reply.is_object()) continue;
        if (unasked)
            r.engine.services.script.send(reply);
        else
            replies.push_back(std::move(reply));
    }
    scriptAnswers(r, replies);
    r.engine.settle();

    requireProtocol(converse(r, requestLine + "\n"), requestLine);

    // The next input starts from a connected engine.
    scriptAnswers(r, {});
    r.connect();
    return 0;
}
