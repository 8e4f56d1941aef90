#pragma once

#include "PaletteCore/Persistence/FileLock.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

struct AppPaths;

// Who this process is among the app's copies. The instance lock alone
// decides: of two copies started at the same moment exactly one takes it,
// while each might see the other's socket. A listening socket is never a
// reason to quit on its own.
struct InstanceClaim {
    enum class Role {
        first,             // holds the lock: starts everything
        firstWithoutLock,  // the data folder or the lock file failed: starts without a lock
        second,            // another process holds the lock: hands over and quits
    };

    Role role = Role::first;
    std::optional<HeldFileLock> lock;  // keep for the life of the process
    // For firstWithoutLock: "Vexmoor: the instance lock is not available: …".
    std::string problem;

    // Creates the data folder and tries the lock without waiting.
    static InstanceClaim claim(const AppPaths& paths);
};

// What the second copy asks of the first: its palette, or, when the first
// shows no tray icon (hidden by the user, or no tray on this desktop), its
// settings window, the only other way in besides the hot key.
enum class HandOverCommand { show, settings };

HandOverCommand handOverCommand(bool trayIconShown);

// How the hand-over went; the second copy quits in every case.
enum class HandOverResult { delivered, refused, notReached };

// The line the second copy writes to standard error before it quits with a
// failure status, when the first did not take the hand-over; none when it
// did. A first copy that holds the lock and does not answer is stuck, and
// the one who launched again learns it here rather than from nothing.
std::optional<std::string> handOverProblem(HandOverResult result);

struct HandOverTimeouts {
    // Connecting and reading the hello. The lock holder may still be
    // starting, so a missing listener is tried again until this passes.
    std::chrono::milliseconds connect{2000};
    std::chrono::milliseconds request{2000};
    std::chrono::milliseconds retryInterval{50};
};

// Sends one request to the running copy, synchronously: a hung first copy
// keeps the second at most connect + request. Never throws.
HandOverResult handOver(std::string_view socketPath, HandOverCommand command, const HandOverTimeouts& timeouts = {});

}  // namespace vexmoor
