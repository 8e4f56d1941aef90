#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteServices/Accessibility/AXClient.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"
#include "PaletteServices/Diagnostics/CodeSigningInfo.hpp"
#include "PaletteServices/Diagnostics/MenuSnapshot.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

// The readers behind diag ax, selection and snap: what this program can read
// of Cubase through Accessibility, and why it may fail. They never prompt for
// trust. Every read after the trust check that fails shows only as an absent
// or default value, so a report holds as much as could be read. Each read may
// block up to `timeout`: call them off the main thread (trust() excepted).
namespace AccessibilityDiagnostics {

// Seconds: the messaging time-out of every element these readers use.
inline constexpr float timeout = 2.0f;

// What the readers read through: the system's unless a test gives a table.
struct Environment {
    // The trust check without a prompt.
    std::function<bool()> isTrusted;
    // Reads with `timeout` on the elements it hands out.
    AXClient client;
    // Times the selection report's two steps.
    const Clock* clock = nullptr;
    std::function<CodeSigningInfo()> codeSigning;
    // Blocks the calling thread; the lag probe pauses with it between reads.
    std::function<void(std::chrono::nanoseconds)> sleep;

    // The system's Accessibility, boot clock, code signature and sleep.
    static Environment live();
};

struct TrustReport {
    bool isTrusted = false;
    CodeSigningInfo codeSigning;
    friend bool operator==(const TrustReport&, const TrustReport&) = default;
};

struct WindowInfo {
    std::optional<std::string> title;
    bool isMain = false;
    std::optional<AXSize> size;
    std::string description;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

struct WindowsReport {
    std::optional<WindowInfo> focusedWindow;
    std::vector<WindowInfo> windows;  // as Cubase lists them
    std::optional<std::string> mainWindowTitle;
    WindowKind mainWindowKind = WindowKind::unknown;
    std::optional<std::string> focusedElement;
    friend bool operator==(const WindowsReport&, const WindowsReport&) = default;
};

struct IndicatorState {
    SelectionIndicator indicator = SelectionIndicator::somethingSelected;
    MenuPath path;                  // as the table gives it
    std::optional<bool> isEnabled;  // absent: not found or unreadable
    friend bool operator==(const IndicatorState&, const IndicatorState&) = default;
};

struct SelectionReport {
    std::vector<IndicatorState> indicators;  // those the table has a path for
    std::optional<std::string> undoTitle;
    SelectionKind selection = SelectionKind::unknown;
    std::chrono::nanoseconds discovery{};    // finding the items, once
    std::chrono::nanoseconds averageRead{};  // one pass of reads
    friend bool operator==(const SelectionReport&, const SelectionReport&) = default;
};

TrustReport trust(const Environment& environment);

// Throws DiagnosticError::notTrusted.
WindowsReport windows(const Environment& environment, std::int32_t pid, const CubaseUITable& table);

// Finds the table's indicator items and undo item, then reads them `reads`
// times (at least once); the report shows the last pass. Throws
// DiagnosticError notTrusted or menuBarUnavailable.
SelectionReport selection(const Environment& environment, std::int32_t pid, const CubaseUITable& table,
                          int reads);

// Every leaf of the menu bar to depth 5, in menu order. Throws
// DiagnosticError notTrusted or menuBarUnavailable (also on a fatal status
// during the walk).
MenuSnapshot menuSnapshot(const Environment& environment, std::int32_t pid);

// Cubase's menu bar, its time-out set. Throws DiagnosticError notTrusted or
// menuBarUnavailable.
AXElement menuBar(const Environment& environment, std::int32_t pid);

// One line: Role="…" Subrole="…" Title="…" Description="…"
// RoleDescription="…" of those that read as non-empty text, unescaped.
std::string describe(const AXClient& client, const AXElement& element);

}  // namespace AccessibilityDiagnostics

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::AccessibilityDiagnostics::TrustReport, r, r.isTrusted, r.codeSigning);
VEXMOOR_HASH_FIELDS(vexmoor::AccessibilityDiagnostics::WindowInfo, w, w.title, w.isMain,
                    w.size ? std::optional(std::pair(w.size->width, w.size->height)) : std::nullopt, w.description);
VEXMOOR_HASH_FIELDS(vexmoor::AccessibilityDiagnostics::WindowsReport, r, r.focusedWindow, r.windows, r.mainWindowTitle,
                    r.mainWindowKind, r.focusedElement);
VEXMOOR_HASH_FIELDS(vexmoor::AccessibilityDiagnostics::IndicatorState, s, s.indicator, s.path, s.isEnabled);
VEXMOOR_HASH_FIELDS(vexmoor::AccessibilityDiagnostics::SelectionReport, r, r.indicators, r.undoTitle, r.selection,
                    r.discovery, r.averageRead);
