#pragma once

#include "PaletteServices/IPC/CLIRequestHandler.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace vexmoor::test {

// A stand-in for the running app behind the real control-socket server,
// answering each command with fixed records (see ScriptedApp.cpp): rows
// and a track name with terminal escapes in them, steps of a run and of
// two macros, lag progress, a refused insert, an empty and a full slot, a
// result too large for one line.
CLIRequestHandler scriptedAppHandler();

// Starts the server or listener a golden case's setup names and keeps it
// until destroyed: "app" (this build), "otherBuild", "full" (this build,
// refusing every connection), "noHello", "disconnect", "garbage". Throws
// for an unknown name.
std::shared_ptr<void> startScenario(const std::string& name, const std::filesystem::path& socketPath);

}  // namespace vexmoor::test
