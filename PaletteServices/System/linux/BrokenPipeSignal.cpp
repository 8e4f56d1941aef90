#include "PaletteServices/System/ProcessPolicy.hpp"

#include <csignal>
#include <mutex>

namespace vexmoor {

void ignoreBrokenPipeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

}  // namespace vexmoor
