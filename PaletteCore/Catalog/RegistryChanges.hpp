#pragma once

#include "PaletteCore/Model/CommandKey.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <vector>

namespace vexmoor {

// A Cubase macro that vanished while one with the same steps appeared:
// the user renamed it. Both keys have category "Macro".
struct MacroRename {
    CommandKey from;
    CommandKey to;

    friend bool operator==(const MacroRename&, const MacroRename&) = default;
};

// What one reconciliation changed.
struct RegistryChanges {
    std::vector<CommandKey> added;          // new ids, in command-list order
    std::vector<CommandKey> reactivated;    // back from missing, in command-list order
    std::vector<CommandKey> vanished;       // active before, absent now, by ascending id
    std::vector<MacroRename> macroRenames;  // by ascending `from`

    // Renames come only with vanished keys, so they are not looked at.
    bool isEmpty() const { return added.empty() && reactivated.empty() && vanished.empty(); }

    friend bool operator==(const RegistryChanges&, const RegistryChanges&) = default;
};

}  // namespace vexmoor

VEXMOOR_HASH_FIELDS(vexmoor::MacroRename, r, r.from, r.to);
VEXMOOR_HASH_FIELDS(vexmoor::RegistryChanges, c, c.added, c.reactivated, c.vanished, c.macroRenames);
