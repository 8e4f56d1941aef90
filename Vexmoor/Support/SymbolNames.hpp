#pragma once

#include <span>
#include <string_view>

// The names of the app's single-colour symbols: one SVG each in the
// bundled icons folder.
namespace vexmoor::SymbolNames {

// The learned mark of a palette row: a single four-pointed glint.
inline constexpr std::string_view learnedGlint = "sparkle";

// Every symbol the app's windows draw, sorted.
std::span<const std::string_view> all();

}  // namespace vexmoor::SymbolNames
