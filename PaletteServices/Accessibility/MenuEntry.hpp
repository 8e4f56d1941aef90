#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <string>
#include <vector>

namespace vexmoor {

// Menu titles from the top-level menu down to an item. Compared exactly
// where used as a key; matched against Cubase's titles through MenuTitle.
using MenuPath = std::vector<std::string>;

// One menu item found by a menu walk.
struct MenuEntry {
    MenuPath path;  // titles exactly as Cubase shows them
    bool isEnabled = false;

    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

// {"isEnabled": true, "path": ["Edit", "Undo"]}; both keys are required.
template <>
struct JSONCodec<MenuEntry> {
    static Json encode(const MenuEntry& entry);
    static MenuEntry decode(const Json& json);
};

}  // namespace vexmoor
