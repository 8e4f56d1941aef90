/*
 * Runs a program in a forked child and captures its standard output and error, optionally killing
 * it after a time limit. runProgram makes the pipes (or a raw pseudo-terminal for standard error)
 * and the argument and environment arrays before the fork. The child only moves descriptors and
 * execs. The parent then drains both streams until they end, go quiet for 30 s or the deadline
 * passes, and reaps the child, killing it if the deadline has gone by. Exit status, time taken and
 * peak memory come back in one ToolRun.
 */
#include "support/ToolRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

namespace vexmoor::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads both descriptors to their ends at once, so that neither pipe fills;
// stops after 30 s without a byte or at `deadline`.
void drain(int outFd, int errFd, ToolRun& run, std::optional<Clock::time_point> deadline) {
    // poll skips entries with a negative descriptor, so a standard output closed with closedOut is
    // simply left out.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    // Counts only real descriptors; with closedOut only standard error is read.
    int open = (outFd >= 0) + (errFd >= 0);
    char buffer[65536];
    while (open > 0) {
        auto wait = std::chrono::milliseconds(30s);
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            // Once the deadline has passed, reading stops with the streams unfinished, and reap
            // then kills the child.
            if (left <= 0ms) break;
            wait = std::min(wait, left);
        }
        // A timeout (0) or a poll error ends draining, as does 30 s without a byte.
        if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            // A closed write end shows as POLLHUP, so the read below gets 0 and retires the
            // descriptor.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                // A pseudo-terminal ends with EIO once the child has gone.
                fds[i].fd = -1;
                // Set to -1 so poll ignores it from now on.
                --open;
            }
        }
    }
}

// Waits for the child, killing it once `deadline` has passed.
int reap(pid_t pid, ToolRun& run, std::optional<Clock::time_point> deadline, rusage& usage) {
    int status = 0;
    for (;;) {
        // With no deadline this blocks; with one it checks with WNOHANG every 20 ms.
        const pid_t ended = ::wait4(pid, &status, deadline ? WNOHANG : 0, &usage);
        if (ended == pid) return status;
        if (ended < 0 && errno != EINTR) throw std::runtime_error("wait4");
        if (deadline && Clock::now() >= *deadline) {
            ::kill(pid, SIGKILL);
            // Set only when the limit, not the program, ended the run.
            run.killed = true;
            while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            return status;
        }
        if (deadline) std::this_thread::sleep_for(20ms);
    }
}

}  // namespace

ToolRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const ToolRunOptions& options) {
    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these ends out of anything else the test forks; dup2 in the child gives
    // fresh copies without the flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (options.errTerminal) {
        int terminal = -1;
        int child = -1;
        // Raw: the bytes arrive as written, line feeds not turned into CR LF.
        termios mode{};
        ::cfmakeraw(&mode);
        // `terminal` is the side the parent reads; `child` becomes the program's standard error.
        if (::openpty(&terminal, &child, nullptr, &mode, nullptr) != 0) throw std::runtime_error("openpty");
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(child, F_SETFD, FD_CLOEXEC);
        errPipe[0] = terminal;
        errPipe[1] = child;
    } else if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // The read end is closed before the fork, so the child's writes fail; the child restores the
    // default SIGPIPE action, so a write can end it.
    if (options.closedOut) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    const std::string path = program.string();
    // execve takes non-const pointers; the strings are not changed and live on in both processes
    // until the exec.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An empty list gives the program no environment at all.
    for (const auto& entry : options.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    const auto started = Clock::now();
    std::optional<Clock::time_point> deadline;
    // The deadline counts from before the fork.
    if (options.limit) deadline = started + *options.limit;
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // Only async-signal-safe calls: the test program may run threads.
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ToolRun run;
    // The parent closed its write ends first; without that the streams would never reach end of
    // file.
    drain(outPipe[0], errPipe[0], run, deadline);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    ::close(errPipe[0]);
    rusage usage{};
    const int status = reap(pid, run, deadline, usage);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    // Any signal ends up as -1, the kill at the limit included; `killed` tells that case apart.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // On Linux ru_maxrss is in kilobytes.
    run.maxResidentKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace vexmoor::test
