#include "ToolFixture.hpp"

#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/TestSupport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace vexmoor::test {

namespace fs = std::filesystem;

fs::path dataFolder(const fs::path& home) {
    return home / ".local" / "share" / std::string(dataDirectoryName(currentAppVariant()));
}

fs::path searchSnapshotFile(const fs::path& home) {
    return home / ".cache" / std::string(dataDirectoryName(currentAppVariant())) / "offline-search.snapshot";
}

void fillDataFolder(const fs::path& home) {
    const fs::path data = dataFolder(home);
    fs::create_directories(data);
    ::chmod(data.c_str(), 0700);
    fs::copy(sourcePath("tests/VexmoorCLI/Tool/golden-data/cache"), data, fs::copy_options::recursive);
    fs::last_write_time(data / "catalog-cache-cubase-13.json",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
}

namespace {

// Reads both descriptors to their ends at once, so that neither pipe fills.
void drain(int outFd, int errFd, ToolRun& run) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = (outFd >= 0) + (errFd >= 0);
    char buffer[65536];
    while (open > 0) {
        if (::poll(fds, 2, 30000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                // A pseudo-terminal ends with EIO once the child has gone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args, const fs::path& home, ToolOptions options) {
    int outPipe[2];
    int errPipe[2];
    int terminalFd = -1;
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (options.errTerminal) {
        int child = -1;
        // Raw: the bytes arrive as written, line feeds not turned into CR LF.
        termios mode{};
        ::cfmakeraw(&mode);
        if (::openpty(&terminalFd, &child, nullptr, &mode, nullptr) != 0) throw std::runtime_error("openpty");
        ::fcntl(terminalFd, F_SETFD, FD_CLOEXEC);
        ::fcntl(child, F_SETFD, FD_CLOEXEC);
        errPipe[0] = terminalFd;
        errPipe[1] = child;
    } else if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    fs::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);
    std::vector<std::string> environment = {
        "HOME=" + home.string(),
        "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "run").string(),
        "PATH=/usr/bin:/bin",
    };
    environment.insert(environment.end(), options.locale.begin(), options.locale.end());
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    // Nobody reads: every write to standard output meets a closed pipe.
    if (options.closedOut) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(VEXMOOR_TOOL_PATH)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(VEXMOOR_TOOL_PATH, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ToolRun run;
    drain(outPipe[0], errPipe[0], run);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxResidentKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace vexmoor::test
