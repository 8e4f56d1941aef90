#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vexmoor {
class PaletteEngine;
}

namespace vexmoor::test {

// The app without its windows, in the test's process: on a thread of its
// own, a run loop turning the real engine, the control router and server
// on the data folder's socket, the MIDI socket bridge and the monitor of
// announced hosts, on the system clock. It reports this build's version
// and build, as the app does. Hot keys, Accessibility and the desktop's
// other services are the kit's fakes, except whether the desktop offers
// Accessibility at all: that is this platform's answer, as in the app. It
// ends as the app does when asked to quit through the socket: the engine
// stops, the loop returns and the server goes; or when the value goes.
//
// Make it after the temporary home (HOME and the XDG folders) and with
// Cubase's preferences in place: the engine starts at once.
class HeadlessHost {
public:
    struct Options {
        AppVariant variant = currentAppVariant();
        AppPaths paths;
        std::filesystem::path home;
    };

    explicit HeadlessHost(Options options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Runs `fn` with the engine on the host's thread and waits for it;
    // false when the host has ended.
    bool onHost(const std::function<void(PaletteEngine&)>& fn);
    // The control server's unwritten output (CLIServer::pendingOutputBytes),
    // asked on the host's thread; nothing once the host has ended.
    std::optional<std::size_t> pendingOutputBytes();
    // Runs `work` on the host's loop to its end and gives what it threw.
    void await(const std::function<Task<void>(PaletteEngine&)>& work);
    // Asks `condition` on the host's thread every few milliseconds until it
    // holds or `limit` passes.
    bool waitUntil(const std::function<bool(PaletteEngine&)>& condition,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Whether the host ended within `limit`: its loop returned and the
    // engine stopped.
    bool waitUntilEnded(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace vexmoor::test
