#pragma once

#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteServices/Engine/PaletteEngine.hpp"
#include "kit/EngineTestKit.hpp"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor::test {

using namespace std::chrono_literals;

// One engine over the kit's fakes, its changes recorded, its presenter a
// recording one. Prepare the services first, then make() or start().
struct EngineRig {
    FakeEngineServices services;
    std::shared_ptr<PaletteEngine> engine;
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    std::vector<EngineChange> changes;

    PaletteEngine& make() { return make(services.dependencies()); }
    // Over services of the test's choosing, such as a real transport.
    PaletteEngine& make(EngineDependencies dependencies) {
        engine = PaletteEngine::make(std::move(dependencies));
        engine->addObserver([this](EngineChange change) { changes.push_back(change); });
        engine->setPresenter(presenter);
        return *engine;
    }
    PaletteEngine& start() {
        if (!engine) make();
        engine->start();
        settle();
        return *engine;
    }
    // Runs what is due, the usage store's own thread included.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            services.time.runUntilIdle();
            if (engine) engine->usageStore().flush();
        }
        services.time.runUntilIdle();
    }
    // Turns the main thread, descriptors included, until `done` or for 20
    // real seconds at most; when nothing is left to run, moves virtual time
    // by `tick` (none: waits for the other thread or process).
    bool turnUntil(const std::function<bool()>& done, Executor::Duration tick = Executor::Duration::zero()) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::size_t ran = services.time.executor.runUntilIdle();
            ran += services.time.executor.pollDescriptors();
            if (ran > 0) continue;
            if (tick > Executor::Duration::zero())
                services.time.advance(tick);
            else
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void advance(Executor::Duration step) {
        services.time.advance(step);
        settle();
    }
    // A Cubase 14 that runs before the engine starts.
    void cubaseRunning(std::int32_t pid = 42, bool frontmost = true) {
        services.monitor->alreadyRunning(cubaseApplication(pid), frontmost);
    }
    // The script says something; the engine has it after the turn.
    void scriptSends(const Json& message) {
        services.script.send(message);
        settle();
    }
    Json hello(std::optional<std::string> hash = "1234abcd") const {
        ScriptHello h = services.script.hello;
        h.hash = std::move(hash);
        return FakeScript::helloMessage(h, "hello");
    }
    int notices(EngineChange kind) const {
        int count = 0;
        for (auto change : changes) count += change.contains(kind) ? 1 : 0;
        return count;
    }
    ConnectionState connection() { return engine->status().connection; }
    template <class T>
    T complete(Task<T> work) {
        return runUntilComplete(services.time.executor, std::move(work));
    }
    void complete(SharedTask<void> work) {
        auto await = [](SharedTask<void> shared) -> Task<void> { co_await shared; };
        runUntilComplete(services.time.executor, await(std::move(work)));
    }
    // complete() for work that also waits for another thread, such as the
    // usage store's: turns the main thread as turnUntil() does.
    template <class T>
    T completeTurning(Task<T> work) {
        auto done = spawnShared(services.time.executor, std::move(work));
        if (!turnUntil([&] { return done.isDone(); })) throw std::runtime_error("the work did not end");
        auto take = [](SharedTask<T> shared) -> Task<T> { co_return co_await shared; };
        return complete(take(std::move(done)));
    }
};

// A manifest file for `hash` in the data folder, as the generator leaves
// it; it binds "Devices/MIDI Remote Manager" as id 500.
inline void storeManifest(const AppPaths& paths, const std::string& hash) {
    auto manifest = CommandManifest::make({{500, CommandKey{"Devices", "MIDI Remote Manager"}}}, 2, 3, 128,
                                          CubaseProduct::cubase, "14.0.20", Date{});
    manifest.hash = hash;
    std::filesystem::create_directories(paths.manifestsDirectory());
    AtomicFile::write(manifest.encoded(), paths.manifest(hash), 0600);
}

}  // namespace vexmoor::test
