#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Starting the app again after it has quit. The waiting process is
// detached (a session of its own, reparented away from us) and keeps none
// of our descriptors: one that held the instance lock or the control socket
// would make the new instance think the old one still runs.
namespace vexmoor::AppRelauncher {

// The program this process runs.
std::filesystem::path currentExecutable();

// True when the program runs from an install tree (InstallTree): a copy
// run from the build tree is not restarted.
bool canRelaunch(const std::filesystem::path& executable);

// Starts, and does not wait for, a process that waits until `pid` has
// ended and then runs `program` with `arguments` (an argument vector, no
// shell), its standard streams on /dev/null. It waits on a descriptor of
// the process itself, so a reused process id cannot keep it waiting; a
// process that has already ended lets it run the program at once. Throws
// std::system_error when the program is not executable or nothing could be
// started.
void prepare(pid_t pid, const std::filesystem::path& program, const std::vector<std::string>& arguments = {});

// Reopens this program once this process has ended.
void prepare();

}  // namespace vexmoor::AppRelauncher
