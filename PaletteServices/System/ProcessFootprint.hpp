#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexmoor {

// The memory this process owns that no file backs, as close as Linux comes
// to a physical footprint: its anonymous resident memory plus what of it
// went to swap (RssAnon + VmSwap of /proc/self/status). Any thread.
std::optional<std::uint64_t> processFootprintBytes();

// The same from the text of a status file: none when RssAnon is missing or
// either value does not read as a number of kB; a missing VmSwap counts as
// none swapped.
std::optional<std::uint64_t> footprintFromProcStatus(std::string_view status);

}  // namespace vexmoor
