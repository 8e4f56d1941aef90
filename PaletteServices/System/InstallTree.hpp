#pragma once

#include <filesystem>
#include <optional>

// Vexmoor installed the way `cmake --install` lays it out: the programs in
// <prefix>/bin, their bundled files in <prefix>/share/vexmoor. Only a
// program that runs from such a tree counts as installed; one run from the
// build tree does not open at login and is not restarted.
namespace vexmoor::InstallTree {

// The prefix of the install tree `executable` lies in, or none.
std::optional<std::filesystem::path> prefix(const std::filesystem::path& executable);

}  // namespace vexmoor::InstallTree
