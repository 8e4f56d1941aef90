#pragma once

#include "PaletteCore/Model/Command.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

// Readable failures: gtest finds these through the types' namespace.
inline void PrintTo(const KeyStroke& stroke, std::ostream* os) {
    *os << '"' << stroke.cubaseNotation() << "\" (modifiers " << stroke.modifiers().rawValue << ')';
}
inline void PrintTo(const Command& command, std::ostream* os) { *os << command.key.qualified(); }

namespace test {

inline constexpr KeyModifiers noModifiers{};
inline constexpr KeyModifiers cmd = KeyModifiers::command();
inline constexpr KeyModifiers opt = KeyModifiers::option();
inline constexpr KeyModifiers ctrl = KeyModifiers::control();
inline constexpr KeyModifiers shift = KeyModifiers::shift();
inline constexpr KeyModifiers allModifiers = cmd | ctrl | opt | shift;

inline Command command(std::string name, std::vector<std::string> keys) {
    return Command::make(0, CommandKey{.category = "Edit", .name = std::move(name)}, "", std::move(keys));
}

inline std::vector<std::string> names(const std::vector<Command>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c.key.name);
    return out;
}

}  // namespace test
}  // namespace vexmoor
