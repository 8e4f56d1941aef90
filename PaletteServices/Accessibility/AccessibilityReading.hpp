#pragma once

#include "PaletteCore/Async/Task.hpp"
#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"
#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexmoor {

// What the engine reads of Cubase through Accessibility. Called on the main
// thread; the awaited operations resume there.
class AccessibilityReading {
public:
    virtual ~AccessibilityReading() = default;

    // Synchronous, costing the caller at most `budget`; never fails.
    virtual AccessibilitySnapshot snapshot(std::int32_t pid, bool isCubaseFrontmost, const CubaseUITable* table,
                                           std::chrono::nanoseconds budget) = 0;
    // Warms the reader for the process with the table's menu paths.
    virtual Task<void> prepare(std::int32_t pid, const CubaseUITable& table) = 0;
    // Forgets every element read so far.
    virtual Task<void> reset() = 0;
    // The enabled state of each menu item, in order; absent where unread.
    virtual Task<std::vector<std::optional<bool>>> enabledStates(std::int32_t pid, std::vector<MenuPath> paths) = 0;
    // Every leaf of the menu bar; throws AXReaderError or TaskCancelled.
    virtual Task<std::vector<MenuEntry>> walkMenuBar(std::int32_t pid, std::chrono::nanoseconds pauseBetweenMenus,
                                                     bool includeAppleMenu) = 0;
};

}  // namespace vexmoor
