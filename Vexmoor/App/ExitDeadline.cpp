#include "Vexmoor/App/ExitDeadline.hpp"

#include <syslog.h>
#include <unistd.h>
#include <string>
#include <system_error>
#include <thread>

namespace vexmoor {

void armExitDeadline(std::chrono::milliseconds limit, int status) {
    // Everything the thread needs is made now: when it wakes, the rest of
    // the process may be half torn down, so it touches none of it (not the
    // app's log sink either, which may be gone).
    const std::string message = "Vexmoor: still stopping after " + std::to_string(limit.count()) +
                                " ms; ending without waiting for what is left\n";
    try {
        std::thread([limit, status, message] {
            std::this_thread::sleep_for(limit);
            const auto written = ::write(STDERR_FILENO, message.data(), message.size());
            static_cast<void>(written);
            ::syslog(LOG_ERR, "[app] %.*s", static_cast<int>(message.size() - 1), message.data());
            ::_exit(status);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the exit goes on without a deadline.
    }
}

}  // namespace vexmoor
