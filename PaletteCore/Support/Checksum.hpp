#pragma once

#include <cstdint>
#include <string_view>

namespace vexmoor {

// A 64-bit checksum of some bytes, to tell whether a file changed or was
// damaged since a value was taken: four lanes of multiply and rotate over
// 32-byte blocks, at memory speed. Not for anything an attacker chooses.
std::uint64_t checksum64(std::string_view bytes);

}  // namespace vexmoor
