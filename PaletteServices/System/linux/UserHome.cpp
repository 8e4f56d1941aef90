#include "PaletteServices/System/UserHome.hpp"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace vexmoor {

std::filesystem::path currentUserHome() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace vexmoor
