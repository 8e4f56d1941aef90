/*
 * Fills only the executable path, read from /proc/self/exe, leaving the signing fields absent and
 * status at 0.
 */
#include "PaletteServices/Diagnostics/CodeSigningInfo.hpp"

#include "PaletteServices/System/Log.hpp"

#include <filesystem>
#include <system_error>

namespace vexmoor {

CodeSigningInfo CodeSigningInfo::current() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) Log("diagnostics").error("executable path unreadable: " + error.message());
    // On a read failure the path is an empty string rather than absent, after the error is logged.
    return {.executable = error ? std::string() : executable.string()};
}

}  // namespace vexmoor
