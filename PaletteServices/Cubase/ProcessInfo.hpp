#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

// What /proc tells about a process, with the parsing kept apart so that it
// is tested on plain text.
namespace vexmoor::ProcessInfo {

// The start time (field 22 of /proc/<pid>/stat: clock ticks after boot).
// Together with the pid it names one process for good: a pid comes back,
// its start time does not.
std::optional<std::uint64_t> startTime(std::int32_t pid);
// The process's owner (the owner of /proc/<pid>); none when it is gone.
std::optional<std::uint32_t> owner(std::int32_t pid);
// The architecture of the process's executable, from its ELF header.
std::optional<CubaseArchitecture> executableArchitecture(std::int32_t pid);

// Field 22 of a /proc/<pid>/stat line; the command name in parentheses may
// hold blanks and parentheses itself.
std::optional<std::uint64_t> startTimeFromStat(std::string_view stat);
// e_machine of an ELF header (either byte order); none for other bytes.
std::optional<std::uint16_t> elfMachine(std::string_view header);

}  // namespace vexmoor::ProcessInfo
