/*
 * Stands in for the Accessibility reader, answering from fields the test sets and recording every
 * call. snapshot gives the set answer only when Cubase is frontmost and a UI table is given.
 * enabledStates and walkMenuBar can wait on a gate the test opens. prepare and reset also add to
 * the shared event log.
 */
#include "kit/FakeAXReader.hpp"

namespace vexmoor::test {

AccessibilitySnapshot FakeAXReader::snapshot(std::int32_t pid, bool isCubaseFrontmost, const CubaseUITable* table,
                                             std::chrono::nanoseconds budget) {
    snapshotCalls.push_back({pid, isCubaseFrontmost, table != nullptr, budget});
    // Either condition missing gives the unknown snapshot. For example, frontmost with a null
    // table gives unknown(true).
    if (!isCubaseFrontmost || !table) return AccessibilitySnapshot::unknown(isCubaseFrontmost);
    auto answer = snapshotAnswer;
    // Forced true because the frontmost check has already passed.
    answer.isCubaseFrontmost = true;
    return answer;
}

Task<void> FakeAXReader::prepare(std::int32_t pid, const CubaseUITable&) {
    recordEvent(events, "accessibility.prepare " + std::to_string(pid));
    preparedPIDs.push_back(pid);
    co_return;
}

Task<void> FakeAXReader::reset() {
    recordEvent(events, "accessibility.reset");
    ++resetCount;
    co_return;
}

// The request is recorded before the gate, so a test sees it while it is held.
Task<std::vector<std::optional<bool>>> FakeAXReader::enabledStates(std::int32_t, std::vector<MenuPath> paths) {
    enabledStateRequests.push_back(paths);
    if (enabledGate) {
        auto gate = enabledGate->task();
        co_await gate;
    }
    std::vector<std::optional<bool>> states;
    for (const auto& path : paths) {
        const auto found = enabled.find(path);
        // A path missing from the table gives nullopt, which keeps the answers aligned with paths.
        // Paths {A, B} with only A→true give {true, nullopt}.
        states.push_back(found == enabled.end() ? std::nullopt : std::optional(found->second));
    }
    co_return states;
}

Task<std::vector<MenuEntry>> FakeAXReader::walkMenuBar(std::int32_t pid, std::chrono::nanoseconds, bool) {
    walkedPIDs.push_back(pid);
    if (walkGate) {
        auto gate = walkGate->task();
        co_await gate;
    }
    // Checked after the gate, so a held walk throws only once it is released; the PID is recorded
    // either way.
    if (walkError) throw *walkError;
    co_return menuBar;
}

std::shared_ptr<AXReader> readerOver(const FakeAccessibility& accessibility) {
    // A real AXReader over the fake table's client, using the reader's own messaging timeout.
    return std::make_shared<AXReader>(accessibility.client(AXReader::messagingTimeout));
}

}  // namespace vexmoor::test
