#pragma once

#include "PaletteServices/IPC/CLIRequestHandler.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace vexmoor {
class RunLoop;
}  // namespace vexmoor

namespace vexmoor::test {

// The project's control-socket server on a thread of its own, turning its
// own run loop, announcing `build` in its hello and answering through
// `handler` within `limits`: for clients that block. Listening when made;
// stopped and joined when it goes.
class CLIServerThread {
public:
    CLIServerThread(std::filesystem::path socketPath, std::string build, CLIRequestHandler handler,
                    CLIServerLimits limits = {});
    ~CLIServerThread();
    CLIServerThread(const CLIServerThread&) = delete;
    CLIServerThread& operator=(const CLIServerThread&) = delete;

    // Runs `fn` on the server's thread and waits for it.
    void run(const std::function<void(CLIServer&)>& fn);

private:
    std::thread thread_;
    // A handler may stop the loop itself; the loop stays alive until the
    // destructor has stopped it too.
    std::promise<void> released_;
    RunLoop* loop_ = nullptr;
    CLIServer* server_ = nullptr;
};

}  // namespace vexmoor::test
