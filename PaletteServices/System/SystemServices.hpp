#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vexmoor {

// The operations of the operating system that the engine asks for, behind
// one seam so that tests and previews can stand in for them. Main thread.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Hands a web address ("https://...", "mailto:...") to the user's
    // preferred application; false when it could not be handed over (no
    // scheme, or the opener did not start).
    virtual bool openURL(const std::string& url) = 0;
    // Shows a folder in the user's file manager; a relative path is taken
    // from the current folder. False when the opener did not start.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
    // The memory this process holds resident, in bytes, when it can be read.
    virtual std::optional<std::uint64_t> physicalFootprintBytes() = 0;
};

}  // namespace vexmoor
