#include "PaletteServices/HotKeys/HotKeyError.hpp"

#include <string>

namespace vexmoor {

HotKeyError::HotKeyError(std::int32_t status)
    : std::runtime_error("HotKeyError(status: " + std::to_string(status) + ")"), status_(status) {}

}  // namespace vexmoor
