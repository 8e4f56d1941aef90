#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"

#include <algorithm>

namespace vexmoor {

const std::array<std::string_view, 63> ShortcutIndex::freeCandidateKeys = {
    "A",    "B",    "C",    "D",    "E",    "F",    "G",     "H",     "I",     "J",     "K",     "L",    "M",
    "N",    "O",    "P",    "Q",    "R",    "S",    "T",     "U",     "V",     "W",     "X",     "Y",    "Z",
    "0",    "1",    "2",    "3",    "4",    "5",    "6",     "7",     "8",     "9",     "F1",    "F2",   "F3",
    "F4",   "F5",   "F6",   "F7",   "F8",   "F9",   "F10",   "F11",   "F12",   "Pad0",  "Pad1",  "Pad2", "Pad3",
    "Pad4", "Pad5", "Pad6", "Pad7", "Pad8", "Pad9", "Pad *", "Pad +", "Pad -", "Pad .", "Pad /",
};

ShortcutIndex::ShortcutIndex(const std::vector<Command>& commands) {
    std::vector<KeyStroke> strokes;
    for (const Command& command : commands) {
        strokes.clear();
        for (const std::string& text : command.keys) {
            auto stroke = KeyStroke::fromCubaseNotation(text);
            if (stroke && std::ranges::find(strokes, *stroke) == strokes.end()) strokes.push_back(std::move(*stroke));
        }
        for (KeyStroke& stroke : strokes) commandsByStroke_[std::move(stroke)].push_back(command);
    }
}

const std::vector<Command>& ShortcutIndex::commandsBoundTo(const KeyStroke& stroke) const {
    static const std::vector<Command> none;
    const auto it = commandsByStroke_.find(stroke);
    return it == commandsByStroke_.end() ? none : it->second;
}

bool ShortcutIndex::isBound(const KeyStroke& stroke) const { return commandsByStroke_.contains(stroke); }

std::vector<KeyStroke> ShortcutIndex::freeStrokes(KeyModifiers modifiers) const {
    std::vector<KeyStroke> free;
    for (std::string_view key : freeCandidateKeys) {
        KeyStroke stroke(modifiers, std::string(key));
        if (!isBound(stroke)) free.push_back(std::move(stroke));
    }
    return free;
}

}  // namespace vexmoor
