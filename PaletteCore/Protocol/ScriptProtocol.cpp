#include "PaletteCore/Protocol/ScriptProtocol.hpp"

namespace vexmoor {

std::optional<ScriptProtocol::Op> ScriptProtocol::opFromRawValue(std::uint8_t raw) {
    for (Op op : allOps)
        if (static_cast<std::uint8_t>(op) == raw) return op;
    return std::nullopt;
}

}  // namespace vexmoor
