#include "PaletteServices/System/ProcessFootprint.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"

namespace vexmoor {

std::optional<std::uint64_t> processFootprintBytes() {
    const auto status = fileio::readWholeFile("/proc/self/status");
    if (status.errorNumber != 0) return std::nullopt;
    return footprintFromProcStatus(status.data);
}

}  // namespace vexmoor
