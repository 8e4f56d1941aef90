#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/RunLoop.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexmoor::test {

// A fresh folder with a short path ("/tmp/vx-XXXXXX" unless the system's
// temporary folder is as short), so socket paths in it stay far below the
// 103 bytes an address takes. Removed with its contents when it goes.
class ShortTempDir {
public:
    ShortTempDir();
    ~ShortTempDir();
    ShortTempDir(const ShortTempDir&) = delete;
    ShortTempDir& operator=(const ShortTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Where the development build's control socket lies below a home.
inline constexpr std::string_view devSocketInHome = "/.local/share/VexmoorDev/palette.sock";

// Open descriptors of this process.
std::size_t openDescriptorCount();

// The path `base`/…/`name` of exactly `bytes` bytes, through folders named
// "p…" of at most 200 bytes each (none is made). Throws when `base` and
// `name` alone take more.
std::filesystem::path pathOfLength(const std::filesystem::path& base, const std::string& name, std::size_t bytes);

// A socket file at `path`, of any length, whose listener has gone: what a
// crashed app leaves. Throws when it cannot be bound.
void leaveStaleSocket(const std::filesystem::path& path);

// Moves `folder` to `elsewhere` and leaves a symbolic link to it in its
// place, as a data folder kept on another disk; `elsewhere`'s parents are
// made.
void moveBehindLink(const std::filesystem::path& folder, const std::filesystem::path& elsewhere);

// A temporary home for one test, or for a whole test program when its main
// makes one: HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// XDG_RUNTIME_DIR (mode 0700) point into a short temporary folder until the
// value goes, then the old values come back. Make it while the test has no
// other threads.
class TempHome {
public:
    TempHome();
    // A home so deep that the development build's control socket
    // (devSocketInHome) takes `socketPathBytes` bytes.
    explicit TempHome(std::size_t socketPathBytes);
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path configHome() const { return home_ / ".config"; }
    std::filesystem::path dataHome() const { return home_ / ".local" / "share"; }
    std::filesystem::path runtimeDir() const { return root_.path() / "run"; }

private:
    ShortTempDir root_;
    std::filesystem::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Turns `loop` until `condition` holds or `timeout` passes; gives whether
// it holds. The condition is checked before each turn.
bool runUntil(RunLoop& loop, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Turns `loop` for `duration`, whatever happens.
void runFor(RunLoop& loop, std::chrono::milliseconds duration);

// Asks `condition` every few milliseconds until it holds or `limit` passes;
// gives whether it holds. For what another thread brings about, as soon as
// a busy machine lets it.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Latencies of one kind of call, added from any thread, in milliseconds;
// the load tests print them.
class Latencies {
public:
    void add(BootClock::duration elapsed);
    // The latency that fraction `p` of them stay below (1: the worst); 0
    // when there is none.
    double percentile(double p) const;
    std::size_t count() const;

    std::atomic<int> failures{0};

private:
    mutable std::mutex mutex_;
    std::vector<double> milliseconds_;
};

// Clients, each on a thread of its own, that write `lines` over and over to
// the control socket at `socketPath` and never read, until stopped; each
// connects again whenever the server cuts it off. All of them connect
// before any writes, so that the flood starts together however slowly the
// threads start: one early client alone could fill its own bound before the
// others arrive.
class NonReadingClients {
public:
    NonReadingClients(std::string socketPath, std::string lines, int count);
    // Stops them.
    ~NonReadingClients();
    NonReadingClients(const NonReadingClients&) = delete;
    NonReadingClients& operator=(const NonReadingClients&) = delete;

    // Stops them all and waits for them; gives how often they were cut off.
    int stop();
    // What stopped clients early: failures to connect, say.
    const std::vector<std::string>& failures() const { return failures_; }

private:
    const std::string socketPath_;
    const std::string lines_;
    std::atomic<bool> stop_{false};
    std::atomic<int> cutOff_{0};
    std::latch connected_;
    std::mutex failing_;
    std::vector<std::string> failures_;
    std::vector<std::thread> threads_;
};

// Captures every log line while it lives, then puts the previous sink back.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const { return sink_->entries(); }

private:
    std::shared_ptr<MemoryLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
};

}  // namespace vexmoor::test
