/*
 * Keeps the fake's answers, its hold flag and its call record in one mutex-guarded State that the
 * fake and every backend it hands out share, so a test can set answers on its own thread while
 * handlers call the backend on theirs. Each backend function first records the call with the
 * calling thread's name, then copies its answer function under the lock and runs the copy after
 * unlocking. An answer that throws or takes time therefore never holds the lock. Only the lag
 * measurement can block: while holding, it counts itself held, wakes waitUntilLagHeld, and polls
 * until releaseLag or its stop test ends the wait.
 */
#include "kit/FakeDiagnosticsBackend.hpp"

#include <pthread.h>

#include <thread>

namespace vexmoor::test {

struct FakeDiagnosticsBackend::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    AccessibilityDiagnostics::TrustReport trust;
    std::function<AccessibilityDiagnostics::WindowsReport()> windows = [] {
        return AccessibilityDiagnostics::WindowsReport{};
    };
    std::function<AccessibilityDiagnostics::SelectionReport()> selection = [] {
        return AccessibilityDiagnostics::SelectionReport{};
    };
    std::function<MenuSnapshot()> menuSnapshot = [] { return MenuSnapshot{}; };
    std::function<std::vector<LagSample>()> lag = [] { return std::vector<LagSample>{}; };
    bool holding = false;
    int held = 0;
    int stoppedByTest = 0;
    std::vector<Call> calls;

    // The thread name is read before the lock is taken. A call made without a table records an
    // empty language.
    void record(std::string operation, std::int32_t pid = 0, const CubaseUITable* table = nullptr, double seconds = 0) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(mutex);
        calls.push_back({std::move(operation), pid, table ? table->languageCode : "", seconds, name});
    }
    // The answer function is copied under the lock, so the caller runs it unlocked, and a setter
    // that replaces the answer meanwhile cannot change the copy already running.
    template <class F>
    F answer(F State::*member) const {
        std::lock_guard lock(mutex);
        return this->*member;
    }
};

FakeDiagnosticsBackend::FakeDiagnosticsBackend() : state_(std::make_shared<State>()) {}

CLIDiagnosticsBackend FakeDiagnosticsBackend::backend() const {
    // The lambdas capture the shared State rather than this, so a backend keeps answering after
    // the fake itself is gone.
    auto state = state_;
    return {
        .trust =
            [state] {
                // record locks the mutex itself, so the lock below is taken only after record
                // returns; std::mutex is not recursive.
                state->record("trust");
                std::lock_guard lock(state->mutex);
                return state->trust;
            },
        .windows =
            [state](std::int32_t pid, const CubaseUITable& table) {
                state->record("windows", pid, &table);
                return state->answer(&State::windows)();
            },
        .selection =
            [state](std::int32_t pid, const CubaseUITable& table) {
                state->record("selection", pid, &table);
                return state->answer(&State::selection)();
            },
        .menuSnapshot =
            [state](std::int32_t pid) {
                state->record("menuSnapshot", pid);
                return state->answer(&State::menuSnapshot)();
            },
        .measureLag =
            [state](std::int32_t pid, const CubaseUITable& table, double seconds,
                    CLIDiagnosticsBackend::StopTest shouldStop) {
                state->record("measureLag", pid, &table, seconds);
                std::unique_lock lock(state->mutex);
                // Only a measurement that finds holding set waits. Raising held and notifying is
                // what lets waitUntilLagHeld return.
                if (state->holding) {
                    ++state->held;
                    state->changed.notify_all();
                    while (state->holding) {
                        // The stop test is polled once a millisecond because nothing notifies when
                        // it turns true. A stop leaves holding set, so later measurements wait as
                        // well.
                        if (shouldStop()) {
                            ++state->stoppedByTest;
                            break;
                        }
                        state->changed.wait_for(lock, std::chrono::milliseconds(1));
                    }
                }
                // The lag answer is copied before unlocking, as in answer(), so it runs without
                // the lock.
                auto answer = state->lag;
                lock.unlock();
                return answer();
            },
    };
}

void FakeDiagnosticsBackend::setTrust(AccessibilityDiagnostics::TrustReport report) {
    std::lock_guard lock(state_->mutex);
    state_->trust = std::move(report);
}

void FakeDiagnosticsBackend::setWindows(std::function<AccessibilityDiagnostics::WindowsReport()> answer) {
    std::lock_guard lock(state_->mutex);
    state_->windows = std::move(answer);
}

void FakeDiagnosticsBackend::setSelection(std::function<AccessibilityDiagnostics::SelectionReport()> answer) {
    std::lock_guard lock(state_->mutex);
    state_->selection = std::move(answer);
}

void FakeDiagnosticsBackend::setMenuSnapshot(std::function<MenuSnapshot()> answer) {
    std::lock_guard lock(state_->mutex);
    state_->menuSnapshot = std::move(answer);
}

void FakeDiagnosticsBackend::setLag(std::function<std::vector<LagSample>()> answer) {
    std::lock_guard lock(state_->mutex);
    state_->lag = std::move(answer);
}

// Only measurements that check the flag after this call wait; one already past the check answers
// at once.
void FakeDiagnosticsBackend::holdLag() {
    std::lock_guard lock(state_->mutex);
    state_->holding = true;
}

// The notify wakes waiting measurements at once instead of after their 1 ms timeout.
void FakeDiagnosticsBackend::releaseLag() {
    std::lock_guard lock(state_->mutex);
    state_->holding = false;
    state_->changed.notify_all();
}

bool FakeDiagnosticsBackend::waitUntilLagHeld(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    // held is never reset, so once any measurement has been held this returns true at once.
    return state_->changed.wait_for(lock, limit, [&] { return state_->held > 0; });
}

int FakeDiagnosticsBackend::lagStoppedByTest() const {
    std::lock_guard lock(state_->mutex);
    return state_->stoppedByTest;
}

std::vector<FakeDiagnosticsBackend::Call> FakeDiagnosticsBackend::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

}  // namespace vexmoor::test
