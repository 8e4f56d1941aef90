/*
 * Decides a starting process's role by a non-blocking exclusive file lock, and lets a second copy
 * deliver one CLI request to the lock holder's control socket. handOver keeps retrying the
 * connection while nothing listens, within a connect deadline on the boot clock, and then makes
 * one call. Each failure becomes a HandOverResult rather than an exception, and handOverProblem
 * turns that result into the line to print.
 */
#include "Vexmoor/App/SingleInstanceClaim.hpp"

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteServices/IPC/CLIClient.hpp"

#include <exception>
#include <thread>

namespace vexmoor {

InstanceClaim InstanceClaim::claim(const AppPaths& paths) {
    try {
        paths.createRoot();
        auto lock = FileLock::holdExclusiveLock(paths.instanceLock());
        // An empty lock means another process holds it.
        if (!lock) return {.role = Role::second};
        return {.role = Role::first, .lock = std::move(lock)};
    } catch (const std::exception& error) {
        return {.role = Role::firstWithoutLock,
                .problem = std::string("Vexmoor: the instance lock is not available: ") + error.what()};
    }
}

HandOverCommand handOverCommand(bool trayIconShown) {
    return trayIconShown ? HandOverCommand::show : HandOverCommand::settings;
}

std::optional<std::string> handOverProblem(HandOverResult result) {
    switch (result) {
        case HandOverResult::delivered: return std::nullopt;
        case HandOverResult::refused: return "Vexmoor: the running copy refused the hand-over; this one quits";
        case HandOverResult::notReached:
            return "Vexmoor: another copy holds the instance lock but does not answer on its control socket; "
                   "this one quits";
    }
    return std::nullopt;
}

HandOverResult handOver(std::string_view socketPath, HandOverCommand command, const HandOverTimeouts& timeouts) {
    const auto connectDeadline = BootClock::now() + timeouts.connect;
    std::optional<CLIClient> client;
    while (!client) {
        const auto left = connectDeadline - BootClock::now();
        // Each attempt gets only the time left: with a 2000 ms connect budget and 1980 ms already
        // spent, the next try has 20 ms.
        if (left <= BootClock::duration::zero()) return HandOverResult::notReached;
        try {
            client.emplace(socketPath, std::chrono::duration_cast<BootClock::duration>(left));
        } catch (const CLIClientError& error) {
            // Only a missing listener is retried; any other connection error is final.
            if (error.kind() != CLIClientError::Kind::appNotRunning) return HandOverResult::notReached;
            // Sleeps the retry interval, or less when less time is left, so the sleep never
            // carries the loop past the deadline.
            std::this_thread::sleep_for(std::min<BootClock::duration>(timeouts.retryInterval, left));
        } catch (const std::exception&) {
            return HandOverResult::notReached;
        }
    }
    const CLIRequest request{.id = 1, .cmd = command == HandOverCommand::show ? "show" : "settings"};
    try {
        // The request budget is separate from the connect budget, so the worst case is their sum.
        const auto response = client->call(request, std::chrono::duration_cast<BootClock::duration>(timeouts.request));
        client->close();
        return response.isOK() ? HandOverResult::delivered : HandOverResult::refused;
    } catch (const std::exception&) {
        return HandOverResult::notReached;
    }
}

}  // namespace vexmoor
