#include "support/ServicesTestSupport.hpp"

#include "PaletteServices/System/UnixSocket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vexmoor::test {
namespace {

namespace fs = std::filesystem;

fs::path shortTemporaryBase() {
    std::error_code error;
    const auto system = fs::temp_directory_path(error);
    // Room for a socket name and a few folders below it.
    if (!error && system.string().size() <= 32) return system;
    return "/tmp";
}

}  // namespace

ShortTempDir::ShortTempDir() {
    std::string pattern = (shortTemporaryBase() / "vx-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ShortTempDir::~ShortTempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

fs::path pathOfLength(const fs::path& base, const std::string& name, std::size_t bytes) {
    constexpr std::size_t longestFolder = 200;
    fs::path folder = base;
    for (;;) {
        const std::size_t used = folder.string().size() + 1 + name.size();
        if (used > bytes)
            throw std::invalid_argument("no path of " + std::to_string(bytes) + " bytes below " + base.string());
        if (used == bytes) return folder / name;
        // A folder takes "/" and its name, so what a folder of the longest
        // name leaves must not be one byte.
        const std::size_t left = bytes - used;
        std::size_t length = left - 1;
        if (length > longestFolder) length = left - (longestFolder + 1) == 1 ? longestFolder - 1 : longestFolder;
        if (length == 0) throw std::invalid_argument("no folder fits in one byte");
        folder /= std::string(length, 'p');
    }
}

void leaveStaleSocket(const fs::path& path) {
    const auto socket = UnixSocket::makeStreamSocket();
    const auto place = UnixSocketPlace::open(path.string());
    if (::bind(socket.get(), place.address().get(), place.address().length) < 0)
        throw std::system_error(errno, std::generic_category(), "bind " + path.string());
}

void moveBehindLink(const fs::path& folder, const fs::path& elsewhere) {
    fs::create_directories(elsewhere.parent_path());
    fs::rename(folder, elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
}

TempHome::TempHome() : TempHome(0) {}

TempHome::TempHome(std::size_t socketPathBytes)
    : home_(socketPathBytes == 0 ? root_.path() / "home"
                                 : pathOfLength(root_.path(), "home", socketPathBytes - devSocketInHome.size())) {
    const std::pair<const char*, fs::path> folders[] = {
        {"HOME", home_},
        {"XDG_CONFIG_HOME", configHome()},
        {"XDG_DATA_HOME", dataHome()},
        {"XDG_CACHE_HOME", home_ / ".cache"},
        {"XDG_RUNTIME_DIR", runtimeDir()},
    };
    for (const auto& [name, folder] : folders) {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, folder.c_str(), 1);
    }
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

bool runUntil(RunLoop& loop, const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Short turns: a condition met by another thread is seen soon.
        loop.runOnce(std::min<std::chrono::nanoseconds>(deadline - now, std::chrono::milliseconds(10)));
    }
}

void runFor(RunLoop& loop, std::chrono::milliseconds duration) {
    runUntil(
        loop, [] { return false; }, duration);
}

LogCapture::LogCapture() : sink_(std::make_shared<MemoryLogSink>()), previous_(setLogSink(sink_)) {}

LogCapture::~LogCapture() { setLogSink(previous_); }

namespace {

FileDescriptor connectSending(const std::string& socketPath) {
    auto socket = UnixSocket::makeStreamSocket();
    // Generous: 96 of them may wait on a full listen queue of a busy server.
    UnixSocket::connect(socket, UnixSocket::address(socketPath), std::chrono::seconds(60));
    // Short, so that a client whose server stopped reading sees `stop`.
    const timeval limit{.tv_sec = 0, .tv_usec = 100000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return socket;
}

// One client of NonReadingClients, from its first connection on; gives how
// often it was cut off.
int pipelineWithoutReading(FileDescriptor socket, const std::string& socketPath, const std::string& lines,
                           const std::atomic<bool>& stop) {
    int cutOff = 0;
    while (!stop) {
        if (!socket) socket = connectSending(socketPath);
        std::size_t offset = 0;
        while (!stop) {
            const ssize_t sent = ::send(socket.get(), lines.data() + offset, lines.size() - offset, MSG_NOSIGNAL);
            if (sent > 0) {
                offset = (offset + static_cast<std::size_t>(sent)) % lines.size();
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            ++cutOff;
            socket = FileDescriptor();
            break;
        }
    }
    return cutOff;
}

}  // namespace

bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Latencies::add(BootClock::duration elapsed) {
    const std::lock_guard lock(mutex_);
    milliseconds_.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
}

double Latencies::percentile(double p) const {
    const std::lock_guard lock(mutex_);
    if (milliseconds_.empty()) return 0;
    std::vector<double> sorted = milliseconds_;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

std::size_t Latencies::count() const {
    const std::lock_guard lock(mutex_);
    return milliseconds_.size();
}

NonReadingClients::NonReadingClients(std::string socketPath, std::string lines, int count)
    : socketPath_(std::move(socketPath)), lines_(std::move(lines)), connected_(count) {
    for (int c = 0; c < count; ++c)
        threads_.emplace_back([this] {
            FileDescriptor socket;
            try {
                socket = connectSending(socketPath_);
            } catch (const std::exception& error) {
                const std::lock_guard lock(failing_);
                failures_.emplace_back(error.what());
            }
            connected_.arrive_and_wait();
            if (!socket) return;
            try {
                cutOff_ += pipelineWithoutReading(std::move(socket), socketPath_, lines_, stop_);
            } catch (const std::exception& error) {
                const std::lock_guard lock(failing_);
                failures_.emplace_back(error.what());
            }
        });
}

NonReadingClients::~NonReadingClients() { stop(); }

int NonReadingClients::stop() {
    stop_ = true;
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    return cutOff_;
}

}  // namespace vexmoor::test
