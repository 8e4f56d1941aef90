#include "PaletteServices/Diagnostics/CodeSigningInfo.hpp"

#include "PaletteServices/System/Log.hpp"

#include <filesystem>
#include <system_error>

namespace vexmoor {

CodeSigningInfo CodeSigningInfo::current() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    Log("diagnostics").info("code signing: unsigned executable " +
                            (error ? std::string("(path unreadable)") : executable.string()));
    return {.status = unsignedStatus};
}

}  // namespace vexmoor
