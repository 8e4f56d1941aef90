/*
 * Runs the engine, control router and server on a thread of their own around a RunLoop, and lets
 * the test thread reach them only by posting to that loop. State, under its mutex, publishes the
 * loop, engine and server while the loop turns, and marks the end once they are torn down. The
 * constructor returns after startup succeeded or rethrows what it threw, and the destructor stops
 * the loop and joins. await, waitUntil and pendingOutputBytes all go through onHost.
 */
#include "kit/HeadlessHost.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Cubase/DirectoryListing.hpp"
#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"
#include "PaletteServices/Engine/EngineDependencies.hpp"
#include "PaletteServices/Engine/MIDIScriptTransport.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/MIDI/MIDIPortConfiguration.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/System/SerialQueue.hpp"
#include "kit/FakeAXReader.hpp"
#include "kit/FakeHotKeys.hpp"
#include "kit/FakeSystemServices.hpp"
#include "kit/SimulatedCubase.hpp"
#include "kit/TemplateLoaders.hpp"

#include <condition_variable>
#include <future>
#include <mutex>

namespace vexmoor::test {

struct HeadlessHost::State {
    std::mutex mutex;
    std::condition_variable changed;
    // While the loop turns; posts go nowhere once it is gone.
    RunLoop* loop = nullptr;
    PaletteEngine* engine = nullptr;
    CLIServer* server = nullptr;
    // Set only after server, router and engine are destroyed; waitUntilEnded waits on `changed`
    // for it.
    bool ended = false;
};

namespace {

// `main` and `clock` are taken by reference into the dependencies, so they must outlive the engine
// made from them.
EngineDependencies headlessDependencies(Executor& main, const Clock& clock, const HeadlessHost::Options& options) {
    auto system = std::make_shared<FakeSystemServices>();
    // What the app offers depends on it: the menu map is offered only where
    // the desktop has Accessibility at all.
    system->offered = AccessibilityPermission::isOffered();
    return EngineDependencies{
        .variant = options.variant,
        .paths = options.paths,
        .home = options.home,
        .transport = std::make_shared<MIDIScriptTransport>(
            main,
            MIDIScriptTransport::productionPorts(MIDIPortConfiguration::production(options.variant), options.paths)),
        .hotKeys = std::make_shared<FakeHotKeys>(main),
        .accessibility = std::make_shared<FakeAXReader>(),
        .monitor = announcedCubaseMonitor(main),
        .makeFileWatcher = [&main](const std::filesystem::path& folder, std::set<std::string> fileNames,
                                   FileWatcher::Handler handler) -> std::unique_ptr<FileWatching> {
            return std::make_unique<FileWatcher>(main, folder, std::move(fileNames), EngineDependencies::watcherLatency,
                                                 EngineDependencies::watcherQuietInterval, std::move(handler));
        },
        .scheduler = std::make_shared<TaskScheduler>(main),
        .system = std::move(system),
        .loadTemplate = sourceTemplateLoader(),
        .listing = std::make_shared<FileSystemDirectoryListing>(),
        .executor = &main,
        .clock = &clock,
        .writeFile = [](std::string_view data, const std::filesystem::path& url,
                        std::uint16_t permissions) { AtomicFile::write(data, url, permissions); },
        .worker = std::make_shared<SerialQueue>("headless.catalog"),
    };
}

}  // namespace

HeadlessHost::HeadlessHost(Options options) : state_(std::make_shared<State>()) {
    std::promise<void> ready;
    auto started = ready.get_future();
    // The thread owns the promise: it may still be inside set_value() when
    // the wait here ends.
    thread_ = std::thread([state = state_, options = std::move(options), ready = std::move(ready)]() mutable {
        // The loop, clock and finder live on this thread's stack, so everything referring to them
        // is destroyed below before the lambda returns.
        RunLoop loop;
        const SystemClock clock;
        SerialQueue finder("headless.finder");
        std::shared_ptr<PaletteEngine> engine;
        std::shared_ptr<CLICommandRouter> router;
        std::unique_ptr<CLIServer> server;
        try {
            engine = PaletteEngine::make(headlessDependencies(loop, clock, options));
            // Quitting through the engine stops this loop, so run() returns and teardown begins.
            engine->setAppHooks({.terminate = [&loop] { loop.stop(); }});
            engine->start();
            router = CLICommandRouter::make(
                engine, options.paths, CLIDiagnosticsBackend::live(), loop, finder, clock,
                {.version = std::string(builtVersion()), .build = std::string(builtBuildNumber())});
            server = std::make_unique<CLIServer>(loop, options.paths.socket().string(), std::string(builtBuildNumber()),
                                                 router->requestHandler());
            server->start();
            // The flush refers to the local `server`, which stays alive until after the loop
            // returns.
            router->setQuitFlush([&server] { server->writePendingOutput(CLICommandRouter::quitFlushLimit); });
        } catch (...) {
            // A startup failure reaches the constructor through the future, and the objects made
            // so far are destroyed as the lambda returns.
            ready.set_exception(std::current_exception());
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            // Published only once startup succeeded, so onHost answers false before this and after
            // the loop ends.
            state->loop = &loop;
            state->engine = engine.get();
            state->server = server.get();
        }
        ready.set_value();
        loop.run();
        {
            std::lock_guard lock(state->mutex);
            // Cleared before teardown, so no post from the test thread reaches a loop whose engine
            // and server are going away.
            state->loop = nullptr;
            state->engine = nullptr;
            state->server = nullptr;
        }
        // The server goes first, then the router, then the engine, each before what it calls into.
        server->stop();
        engine->stop();
        server.reset();
        router.reset();
        engine.reset();
        {
            std::lock_guard lock(state->mutex);
            state->ended = true;
        }
        // Waiters are woken only after ended is set under the mutex, so waitUntilEnded cannot miss
        // it.
        state->changed.notify_all();
    });
    try {
        started.get();
    } catch (...) {
        // A std::thread destroyed while joinable calls std::terminate, so it is joined before the
        // startup error is rethrown.
        thread_.join();
        throw;
    }
}

HeadlessHost::~HeadlessHost() {
    {
        std::lock_guard lock(state_->mutex);
        // Stopping under the mutex keeps the thread from clearing the pointer in between; if the
        // host already ended, join only collects the thread.
        if (state_->loop) state_->loop->stop();
    }
    thread_.join();
}

bool HeadlessHost::onHost(const std::function<void(PaletteEngine&)>& fn) {
    // A function the loop drops unrun breaks its promise.
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->loop) return false;
        // `fn` is captured by reference because this call waits until the posted function ran or
        // was dropped.
        state_->loop->post([state = state_, &fn, done] {
            try {
                if (state->engine) fn(*state->engine);
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
    }
    try {
        // A dropped function's promise is destroyed unsatisfied, so get() throws future_error and
        // onHost reports the host gone; what `fn` itself threw is rethrown to the caller.
        result.get();
    } catch (const std::future_error&) {
        return false;
    }
    return true;
}

std::optional<std::size_t> HeadlessHost::pendingOutputBytes() {
    std::optional<std::size_t> bytes;
    // `bytes` stays empty when the host ended or no server is published.
    onHost([&bytes, state = state_](PaletteEngine&) {
        if (state->server) bytes = state->server->pendingOutputBytes();
    });
    return bytes;
}

void HeadlessHost::await(const std::function<Task<void>(PaletteEngine&)>& work) {
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    // onHost returns once the task is spawned; the wait for its end is on `done`.
    const bool posted = onHost([&](PaletteEngine& engine) {
        // The wrapper turns the task's end, value or exception, into the promise the test thread
        // waits on.
        auto body = [](Task<void> task, std::shared_ptr<std::promise<void>> into) -> Task<void> {
            try {
                co_await std::move(task);
                into->set_value();
            } catch (...) {
                into->set_exception(std::current_exception());
            }
        };
        spawn(*state_->loop, body(work(engine), done));
    });
    if (!posted) throw std::runtime_error("the headless host has ended");
    result.get();
}

bool HeadlessHost::waitUntil(const std::function<bool(PaletteEngine&)>& condition, std::chrono::milliseconds limit) {
    // The condition is asked at least once, even with a zero limit; with 20 ms it is asked about
    // four times before giving up.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool holds = false;
        if (!onHost([&](PaletteEngine& engine) { holds = condition(engine); })) return false;
        if (holds) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Between asks the test thread sleeps, leaving the host's loop free to turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool HeadlessHost::waitUntilEnded(std::chrono::milliseconds limit) {
    std::unique_lock lock(state_->mutex);
    // The predicate covers an end that came before this call and any spurious wake.
    return state_->changed.wait_for(lock, limit, [&] { return state_->ended; });
}

}  // namespace vexmoor::test
