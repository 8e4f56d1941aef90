#pragma once

#include "PaletteCore/Model/JSONValue.hpp"
#include "support/ScriptedServer.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/ToolRunner.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace vexmoor::test {

// Runs the built tool with `args` in a clean environment: HOME `home`, the
// XDG folders below it, the `locale` variables, no display. With
// `errTerminal` its standard error is a pseudo-terminal; `closedOut` gives
// it a standard output nobody reads.
struct ToolOptions {
    bool errTerminal = false;
    bool closedOut = false;
    std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};
    // More "NAME=value" entries.
    std::vector<std::string> environment;
};
ToolRun runTool(const std::vector<std::string>& args, const std::filesystem::path& home, ToolOptions options = {});

// The tool's data folder below `home`.
std::filesystem::path dataFolder(const std::filesystem::path& home);

// The search snapshot offline `find` keeps in the cache folder below `home`.
std::filesystem::path searchSnapshotFile(const std::filesystem::path& home);

// A data folder below `home` (mode 0700) holding the golden cases' catalog
// caches and documents, the Cubase 14 cache the newest.
void fillDataFolder(const std::filesystem::path& home);

}  // namespace vexmoor::test
