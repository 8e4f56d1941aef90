#pragma once

#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// One item whose enabled state differs between two menu snapshots.
struct MenuStateChange {
    std::string path;            // the titles joined by MenuSnapshot::pathSeparator
    std::optional<bool> before;  // absent: the item was not there yet
    std::optional<bool> after;   // absent: the item is gone

    friend bool operator==(const MenuStateChange&, const MenuStateChange&) = default;
};

// Which of Cubase's menu items were enabled at one moment, in menu order.
// Its text form is the snapshot file: one line per entry, "[x] " for an
// enabled item or "[ ] " for a disabled one, then the path's titles joined
// by " > ", each line ended by a line feed. Titles are written unescaped, so
// a title holding " > " or a line break does not come back as it was.
struct MenuSnapshot {
    static constexpr std::string_view pathSeparator = " > ";

    std::vector<MenuEntry> entries;

    MenuSnapshot() = default;
    explicit MenuSnapshot(std::vector<MenuEntry> entries) : entries(std::move(entries)) {}
    // Never fails: a line without one of the two markers is skipped. Any
    // line break ends a line (CR LF counts as one); empty lines are dropped.
    static MenuSnapshot fromText(std::string_view text);

    std::string text() const;

    // The items whose state differs, or that only one of the two has,
    // ordered by path (code points of the composed forms). Where a snapshot
    // lists a path twice, its later entry counts.
    static std::vector<MenuStateChange> changes(const MenuSnapshot& older, const MenuSnapshot& newer);

    friend bool operator==(const MenuSnapshot&, const MenuSnapshot&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::MenuStateChange> {
    std::size_t operator()(const vexmoor::MenuStateChange& change) const noexcept;
};
template <>
struct std::hash<vexmoor::MenuSnapshot> {
    std::size_t operator()(const vexmoor::MenuSnapshot& snapshot) const noexcept;
};
