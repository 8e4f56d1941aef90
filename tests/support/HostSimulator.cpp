#include "support/HostSimulator.hpp"

#include "support/TestSupport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace vexmoor::test {

std::optional<std::filesystem::path> nodeExecutable() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    for (const char* name : {"node", "nodejs"}) {
        std::string_view rest = path;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::filesystem::path dir(std::string(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            const auto candidate = (dir.empty() ? std::filesystem::path(".") : dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return std::nullopt;
}

HostSimulator::HostSimulator(const std::filesystem::path& node, const Options& options) {
    // A simulator that died must fail the test, not kill it on the next write.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> args = {node.string(), sourcePath("tools/host-sim/host-sim.js").string(), "--idle-ms",
                                     std::to_string(options.idleMs)};
    if (options.scenario) {
        args.push_back("--scenario");
        args.push_back(options.scenario->string());
    }
    args.push_back(options.script.string());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + node.string());
    }
}

HostSimulator::~HostSimulator() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Reads what the simulator wrote while writing to it: a simulator blocked
// on a full output pipe stops reading, and a long exchange would deadlock.
void HostSimulator::sendLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::size_t written = 0;
    while (written < text.size()) {
        pollfd fds[2] = {{.fd = in_, .events = POLLOUT, .revents = 0}, {.fd = out_, .events = POLLIN, .revents = 0}};
        const int ready = ::poll(fds, 2, 20000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) throw std::runtime_error("the host simulator does not read its input");
        if (fds[1].revents & POLLIN) {
            char chunk[65536];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n > 0) buffered_.append(chunk, static_cast<std::size_t>(n));
        }
        if (!(fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
        const ssize_t n = ::write(in_, text.data() + written, std::min<std::size_t>(text.size() - written, 4096));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the host simulator does not read its input");
        written += static_cast<std::size_t>(n);
    }
}

std::optional<std::string> HostSimulator::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        // Past the deadline it still takes what is already there.
        const auto left =
            std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                     std::chrono::milliseconds(0));
        pollfd fd{.fd = out_, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> HostSimulator::sync(std::chrono::milliseconds timeout) {
    const std::string token = std::to_string(++syncs_);
    sendLine("!sync " + token);
    const std::string answer = R"(#{"event":"sync","token":")" + token + "\"}";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto line = readLine(std::max(left, std::chrono::milliseconds(0)));
        if (!line) throw std::runtime_error("the host simulator did not answer sync " + token);
        if (*line == answer) return lines;
        lines.push_back(std::move(*line));
    }
}

}  // namespace vexmoor::test
