#pragma once

#include "PaletteCore/Support/FileDescriptor.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vexmoor::test {

// A listener that plays a control-socket server byte by byte from a script,
// on a thread of its own: it accepts one connection and runs `script` with
// it. The socket's folder is made when missing.
class ScriptedServer {
public:
    ScriptedServer(const std::filesystem::path& socketPath, std::function<void(int fd)> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

private:
    FileDescriptor listener_;
    std::thread thread_;
};

// Helpers for scripts.
void writeAll(int fd, std::string_view bytes);
// One line without its line feed; at end of input, whatever came before it
// (empty when nothing did).
std::string readLine(int fd);

}  // namespace vexmoor::test
