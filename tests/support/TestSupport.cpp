/*
 * Gives tests helpers for files, processes and blocking I/O: a temporary folder that removes
 * itself, fixture and source paths, whole-file reads and writes, sparse files, a page-cache probe,
 * a check that a body on a FIFO comes back, a forked child with its exit status, a one-byte pipe
 * between processes and a drop from root. The helpers share no state. A ProcessSignal made before
 * a ChildProcess is inherited by the fork, so both sides hold its ends. returnsWithoutAWriter
 * needs the FIFO made first with makeFifo.
 */
#include "support/TestSupport.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexmoor::test {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so after the call the string names the folder
    // it created; data() gives the writable buffer it needs.
    std::string pattern = (std::filesystem::temp_directory_path() / "vexmoor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a folder already gone, or one
    // that cannot be fully removed, is passed over silently.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::optional<std::filesystem::path> realFixtures() {
    const char* env = std::getenv("VEXMOOR_FIXTURES");
    // An empty VEXMOOR_FIXTURES counts as unset and falls back to the built-in folder.
    std::filesystem::path dir = env && *env ? env : VEXMOOR_FIXTURES_DIR;
    std::error_code ec;
    // Only a folder holding the expected subfolder counts; a missing or unreadable path sets ec
    // instead of throwing, and the answer is then none.
    if (!std::filesystem::is_directory(dir / "cubase", ec)) return std::nullopt;
    return dir;
}

std::filesystem::path testFixture(const std::string& relative) {
    return std::filesystem::path(VEXMOOR_TEST_FIXTURES_DIR) / relative;
}

std::filesystem::path sourcePath(const std::string& relative) {
    return std::filesystem::path(VEXMOOR_SOURCE_DIR) / relative;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    // Streaming the whole rdbuf in binary mode copies every byte unchanged, line ends included.
    out << in.rdbuf();
    return out.str();
}

std::size_t textFieldAt(std::string_view bytes, std::string_view text) {
    // Example: text "ab" gives a 4-byte length of 2 in host byte order, then "ab"; a match at
    // offset 10 returns 14, where 'a' begins. Only the first match counts.
    const auto length = static_cast<std::uint32_t>(text.size());
    std::string field(reinterpret_cast<const char*>(&length), sizeof length);
    field.append(text);
    const std::size_t at = bytes.find(field);
    // npos is passed back unchanged rather than having 4 added to it.
    return at == std::string_view::npos ? at : at + sizeof length;
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Checked after the write, so a failed open and a short write both throw.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeSparseFile(const std::filesystem::path& path, std::string_view head, std::uint64_t size) {
    writeFile(path, head);
    // Growing the file with truncate leaves a hole past `head`; a size smaller than `head` cuts
    // `head` short instead.
    if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0) throw std::runtime_error("truncate failed");
}

std::uint64_t cachedBytes(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::uint64_t cached = 0;
    // An empty file is never mapped, because a zero-length mmap fails; it reports 0.
    if (size > 0) {
        // Mapped without reading: mincore only looks at the page cache.
        void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) throw std::runtime_error("cannot map " + path.string());
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // One status byte per page, rounded up: 5000 bytes with 4096-byte pages gives 2 entries.
        std::vector<unsigned char> resident((size + page - 1) / page);
        ::mincore(data, size, resident.data());
        // Bit 0 marks a resident page. Each one counts as a whole page, so a fully cached
        // 5000-byte file reports 8192.
        for (const unsigned char flags : resident) cached += (flags & 1) ? page : 0;
        ::munmap(data, size);
    }
    ::close(fd);
    return cached;
}

void makeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path.string());
}

bool returnsWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& body) {
    std::promise<void> finished;
    auto done = finished.get_future();
    // The thread holds references to the caller's locals; the join below keeps them alive for as
    // long as it runs.
    std::thread runner([&body, &finished] {
        try {
            body();
        } catch (...) {
            // The caller's checks look at what it did; a throw is an answer.
        }
        // Reached after a throw too, so the future is always satisfied once the body ends.
        finished.set_value();
    });
    // The answer is fixed by this first wait; the loop after it only gets the thread back.
    const bool returned = done.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // A writer that opens and closes at once: a reader held in open() goes
    // on, and its reads then end. Again until the body is back: the thread
    // uses the caller's locals, so it is joined, never left running.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        // With O_NONBLOCK an open of the write end fails at once while no reader is there, so this
        // loop never blocks itself.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    runner.join();
    return returned;
}

ChildProcess::ChildProcess(const std::function<int()>& body) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // _exit skips destructors and atexit handlers, so the child never tears down its copies of the
    // test's objects.
    if (pid_ == 0) {
        // Stays 100 when the body throws.
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
}

ChildProcess::~ChildProcess() {
    // pid_ is -1 once reaped, so a child already waited for is not signalled again.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void ChildProcess::kill(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

int ChildProcess::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // Example: a child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> ChildProcess::tryWait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t result = 0;
    while ((result = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means still running; pid_ is kept, so a later call tries again.
    if (result == 0) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessSignal::ProcessSignal() {
    // fds_[0] is the read end and fds_[1] the write end; made before a fork, both processes hold
    // both ends.
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
}

ProcessSignal::~ProcessSignal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void ProcessSignal::notify() {
    const char byte = 1;
    // One byte per notify and one per wait, so each wait is matched by one notify.
    while (::write(fds_[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool ProcessSignal::wait() {
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(fds_[0], &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 is end of file (every write end closed), which also gives false.
        return false;
    }
}

void dropPrivileges() {
    if (::geteuid() != 0) return;
    constexpr uid_t nobody = 65534;
    // Groups and group go first: once setuid has run, the process can no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        throw std::runtime_error("cannot drop privileges");
}

}  // namespace vexmoor::test
