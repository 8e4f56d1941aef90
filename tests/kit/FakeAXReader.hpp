#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteServices/Accessibility/AXReader.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/Accessibility/AccessibilityReading.hpp"
#include "kit/EventLog.hpp"
#include "support/FakeAccessibility.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vexmoor::test {

// Accessibility as a table of answers, for tests that care about what the
// engine does with a read rather than how the read is made. Every call is
// recorded; the awaited ones finish on a later turn of the caller's
// executor, as the real reader's do.
//
// For the reading logic itself, hand the engine readerOver(fake): the real
// AXReader on its own queue over a FakeAccessibility table.
class FakeAXReader final : public AccessibilityReading {
public:
    struct SnapshotCall {
        std::int32_t pid = 0;
        bool isCubaseFrontmost = false;
        bool hadTable = false;
        std::chrono::nanoseconds budget{};
    };

    AccessibilitySnapshot snapshot(std::int32_t pid, bool isCubaseFrontmost, const CubaseUITable* table,
                                   std::chrono::nanoseconds budget) override;
    Task<void> prepare(std::int32_t pid, const CubaseUITable& table) override;
    Task<void> reset() override;
    Task<std::vector<std::optional<bool>>> enabledStates(std::int32_t pid, std::vector<MenuPath> paths) override;
    Task<std::vector<MenuEntry>> walkMenuBar(std::int32_t pid, std::chrono::nanoseconds pauseBetweenMenus,
                                             bool includeAppleMenu) override;

    // The answers. A snapshot of a Cubase in front comes from `snapshotAnswer`
    // with the front-most flag of the call; without a table, or with Cubase
    // behind, it is unknown, as from the real reader.
    AccessibilitySnapshot snapshotAnswer;
    std::map<MenuPath, bool> enabled;
    std::vector<MenuEntry> menuBar;
    std::optional<AXReaderError> walkError;
    // While set and not completed, a walk waits for it, as the real one
    // waits between menus: complete it to let the walk answer.
    std::optional<CompletionSource<void>> walkGate;
    // The same for a reading of enabled states: the states are looked up
    // once the gate opens.
    std::optional<CompletionSource<void>> enabledGate;

    // What was asked.
    std::vector<SnapshotCall> snapshotCalls;
    std::vector<std::int32_t> preparedPIDs;
    int resetCount = 0;
    std::vector<std::vector<MenuPath>> enabledStateRequests;
    std::vector<std::int32_t> walkedPIDs;
    // Where "accessibility.prepare <pid>" and "accessibility.reset" go.
    std::shared_ptr<EventLog> events;
};

// The real reader, on its own queue, over a table of elements.
std::shared_ptr<AXReader> readerOver(const FakeAccessibility& accessibility);

}  // namespace vexmoor::test
