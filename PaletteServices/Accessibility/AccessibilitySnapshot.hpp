#pragma once

#include "PaletteCore/Model/ContextSnapshot.hpp"

#include <optional>
#include <string>

namespace vexmoor {

// What Accessibility says about Cubase's context at one moment, with how
// far it can be trusted. Never stored.
struct AccessibilitySnapshot {
    bool isCubaseFrontmost = false;
    SelectionKind selection = SelectionKind::unknown;
    WindowKind window = WindowKind::unknown;
    std::optional<std::string> windowTitle;  // the main window's title as read
    std::optional<std::string> lastUndo;     // the undo item's title as read
    // The reading job got through all of its reads (not: every read succeeded).
    bool isComplete = false;
    // The last finished snapshot, handed out again while a newer read runs.
    bool isStale = false;

    // Nothing could be read: Cubase not in front, no table for its
    // language, no permission, or a read in flight with nothing earlier.
    static AccessibilitySnapshot unknown(bool isCubaseFrontmost);

    // Copies the front-most flag, selection, window and last undo into the
    // context (an absent last undo clears the context's).
    void apply(ContextSnapshot& context) const;

    friend bool operator==(const AccessibilitySnapshot&, const AccessibilitySnapshot&) = default;
};

}  // namespace vexmoor
