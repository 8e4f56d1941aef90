#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/FdWatch.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"

#include <functional>

namespace vexmoor {

// SIGTERM and SIGINT end the app the same way as its Quit item, so the
// ordered shutdown runs (the learning snapshot is saved, the socket file is
// removed). The handler only writes a byte into a pipe; the executor's
// thread reads it and calls `onQuit`, once, however many signals arrive.
// One instance per process; the previous handlers return when it goes.
class QuitSignals {
public:
    QuitSignals(Executor& executor, std::function<void()> onQuit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    void drain();

    std::function<void()> onQuit_;
    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
    FdWatch watch_;
    bool quitting_ = false;
};

}  // namespace vexmoor
