#pragma once

#include <cstdint>
#include <string>

namespace vexmoor {

// A size of memory for people, in binary units (1 KB = 1024 bytes): bytes
// and KB whole, MB to one decimal, GB and above to two, trailing zeros
// dropped ("40 MB", "1.5 MB", "Zero KB", "1 byte"). The decimal separator
// is the locale's.
std::string memoryByteCountText(std::uint64_t bytes);

}  // namespace vexmoor
