/*
 * Runs a CLI server and its run loop on a thread of their own. The constructor blocks until start
 * succeeds, or joins the thread and rethrows if it fails. The loop and server live on that
 * thread's stack, and loop_ and server_ point at them while the thread waits. run uses those
 * pointers to post work. The destructor stops the loop and then releases the thread, so it can
 * destroy both.
 */
#include "support/CLIServerThread.hpp"

#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/RunLoop.hpp"

#include <future>

namespace vexmoor::test {

CLIServerThread::CLIServerThread(std::filesystem::path socketPath, std::string build, CLIRequestHandler handler,
                                 CLIServerLimits limits) {
    std::promise<void> ready;
    auto started = ready.get_future();
    // The thread owns the promise: it may still be inside set_value() when
    // the wait here ends.
    thread_ = std::thread([this, path = std::move(socketPath), build = std::move(build), handler = std::move(handler),
                           limits, ready = std::move(ready), released = released_.get_future()]() mutable {
        RunLoop loop;
        CLIServer server(loop, path.string(), build, std::move(handler), limits);
        try {
            server.start();
        } catch (...) {
            ready.set_exception(std::current_exception());
            return;
        }
        loop_ = &loop;
        server_ = &server;
        ready.set_value();
        loop.run();
        server.stop();
        released.wait();
    });
    try {
        started.get();
    } catch (...) {
        thread_.join();
        throw;
    }
}

CLIServerThread::~CLIServerThread() {
    loop_->stop();
    released_.set_value();
    thread_.join();
}

void CLIServerThread::run(const std::function<void(CLIServer&)>& fn) {
    std::promise<void> done;
    loop_->post([&] {
        try {
            fn(*server_);
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    // Rethrows here whatever fn threw. The wait keeps done, which lives on this stack, valid until
    // the posted task has finished.
    done.get_future().get();
}

}  // namespace vexmoor::test
