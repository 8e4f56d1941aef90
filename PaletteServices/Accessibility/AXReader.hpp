#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteServices/Accessibility/AXClient.hpp"
#include "PaletteServices/Accessibility/AccessibilityReading.hpp"
#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vexmoor {

class SerialQueue;

// Reads Cubase through Accessibility once the system runs: context
// snapshots, enabled states of menu items and walks of the whole menu bar.
// Cubase stalls whenever its own main thread is busy, so every read runs
// on one serial queue, every message carries a short time-out, a snapshot
// costs its caller at most its budget and only one is ever in flight, and
// the menu elements found are cached per process.
//
// The awaited operations run on the caller's executor and hand their reads
// to the queue; await them while the reader lives.
class AXReader final : public AccessibilityReading {
public:
    // The messaging time-out of the production client, in seconds.
    static constexpr float messagingTimeout = 0.05f;
    // The longest a caller of snapshot() waits.
    static constexpr std::chrono::milliseconds snapshotBudget{15};

    // The system's Accessibility with `messagingTimeout`, on a queue of
    // its own ("Vexmoor.AXReader").
    AXReader();
    explicit AXReader(AXClient client);
    // Reads on `queue`, which must run one function at a time and outlive
    // the reader; `clock` measures the snapshot budget.
    AXReader(AXClient client, Executor& queue, const Clock& clock);
    // Waits for the read under way on its own queue, if any.
    ~AXReader() override;
    AXReader(const AXReader&) = delete;
    AXReader& operator=(const AXReader&) = delete;

    // What Accessibility says about Cubase now, or as much of it as was read
    // within `budget`. Nothing is read when Cubase is not in front or there
    // is no table (nullptr). While a read is in flight, the last snapshot of
    // the same process comes back marked stale, for any other process an
    // unknown one; no second read is queued. Any thread; never fails.
    AccessibilitySnapshot snapshot(std::int32_t pid, bool isCubaseFrontmost, const CubaseUITable* table,
                                   std::chrono::nanoseconds budget) override;
    // Fills the cache with the table's menu paths.
    Task<void> prepare(std::int32_t pid, const CubaseUITable& table) override;
    // Forgets the process and its elements.
    Task<void> reset() override;
    // The "AXEnabled" state of each item, in order, absent where it cannot
    // be read. The first time Cubase does not answer, the rest go unasked.
    Task<std::vector<std::optional<bool>>> enabledStates(std::int32_t pid, std::vector<MenuPath> paths) override;
    // Every leaf of the menu bar, menu after menu, pausing between menus so
    // that other reads get the queue. A first menu titled "Apple" is left
    // out unless asked for. Throws AXReaderError (targetChanged when the
    // reader was pointed elsewhere or reset during a pause) or
    // TaskCancelled; what was collected is dropped.
    Task<std::vector<MenuEntry>> walkMenuBar(std::int32_t pid, std::chrono::nanoseconds pauseBetweenMenus,
                                             bool includeAppleMenu) override;

private:
    struct Shared;

    std::unique_ptr<SerialQueue> ownQueue_;
    Executor& queue_;
    const Clock& clock_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace vexmoor
