#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the value goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The folder of real files written by Cubase, when it is there; realdata
// tests skip themselves otherwise. VEXMOOR_FIXTURES overrides the built-in
// location.
std::optional<std::filesystem::path> realFixtures();

// The project's own small fixtures (tests/fixtures).
std::filesystem::path testFixture(const std::string& relative);

// A file of the source tree, such as "resources/Tesk_Vexmoor.template.js".
std::filesystem::path sourcePath(const std::string& relative);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view contents);
// Where the first text field of exactly `text` (its 32-bit length, then
// its bytes, as records of the search snapshot store it) begins in
// `bytes`, past its length; npos when there is none.
std::size_t textFieldAt(std::string_view bytes, std::string_view text);
// A sparse file of `size` bytes that begins with `head`: no disk used.
void writeSparseFile(const std::filesystem::path& path, std::string_view head, std::uint64_t size);
// How many bytes of a file the page cache holds: about what was read of it
// since it was written.
std::uint64_t cachedBytes(const std::filesystem::path& path);

// A FIFO at `path` that nothing writes to: opened or read, it blocks.
void makeFifo(const std::filesystem::path& path);
// Runs `body` on a thread of its own and answers whether it returned within
// a minute; false: the body waited on the FIFO at `fifo`. A body held then
// in open() or read() of the FIFO is let go by opening the FIFO's other end,
// again until it returns, and the thread is always joined: a body held by
// anything else holds the test until its time limit.
bool returnsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& body);

// A forked child running `body`; its result is the exit status. The child
// leaves with _exit, so nothing of the test program runs after it; an
// exception in it exits with 100. A child still running when the value goes
// away is killed and reaped. Fork only from a single-threaded test.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void kill(int signal);
    // The exit status, or 128 + the signal that ended it.
    int wait();
    // The same without blocking: none while the child still runs.
    std::optional<int> tryWait();

private:
    pid_t pid_ = -1;
};

// A one-way pipe for "ready" and "go" between a test and its child.
class ProcessSignal {
public:
    ProcessSignal();
    ~ProcessSignal();
    ProcessSignal(const ProcessSignal&) = delete;
    ProcessSignal& operator=(const ProcessSignal&) = delete;

    void notify();
    // Blocks until notified; false on a read error.
    bool wait();

private:
    int fds_[2] = {-1, -1};
};

// In a child: gives up root (to "nobody"), so permission checks apply. A
// process that is not root has nothing to give up.
void dropPrivileges();

}  // namespace vexmoor::test

// Skips the current test when the real Cubase files are not there.
#define VEXMOOR_REQUIRE_REAL_FIXTURES(var)                             \
    const auto var##Opt = ::vexmoor::test::realFixtures();             \
    if (!var##Opt) GTEST_SKIP() << "real Cubase fixtures not present"; \
    const std::filesystem::path& var = *var##Opt
