#include "PaletteServices/System/ProcessPolicy.hpp"

#include "PaletteServices/System/Log.hpp"

#include <atomic>
#include <stdexcept>
#include <string>

namespace vexmoor {
namespace {
std::atomic<InvariantPolicy> policy{InvariantPolicy::logError};
}  // namespace

void setInvariantPolicy(InvariantPolicy value) { policy = value; }

InvariantPolicy invariantPolicy() { return policy; }

void invariantFailed(const Log& log, std::string_view what) {
    log.error(what);
    if (policy == InvariantPolicy::throwLogicError) throw std::logic_error(std::string(what));
}

}  // namespace vexmoor
