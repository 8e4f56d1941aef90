#pragma once

#include <cstddef>

namespace vexmoor::CubaseFiles {

// The longest name, key, path or other text one entry of Cubase's files may
// hold, in bytes: far beyond any real one. A longer one is never taken in,
// so that one name of megabytes cannot be copied into the catalog, its
// cache, the registry and every manifest: its entry is skipped, and the
// catalog's log counts it.
inline constexpr std::size_t maxFieldBytes = 4096;

}  // namespace vexmoor::CubaseFiles
