#pragma once

#include <filesystem>

namespace vexmoor {

// The current user's home folder: $HOME, else the password database's
// entry, else "/".
std::filesystem::path currentUserHome();

}  // namespace vexmoor
