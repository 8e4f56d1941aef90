/*
 * Hands events to a weakly held connection, failing once it is gone or closed, and runs the queued
 * after-answer actions.
 */
#include "PaletteServices/IPC/CLIEventSink.hpp"

namespace vexmoor {

bool CLIEventSink::send(const JSONValue& event) const {
    const auto target = target_.lock();
    return target && target->sendEvent(requestID_, event);
}

bool CLIEventSink::isClientConnected() const {
    const auto target = target_.lock();
    return target && target->isOpen();
}

void CLIEventSink::answered() const {
    Actions actions;
    // Swapped out before running, so an action queued from inside one waits for a later
    // answered().
    actions.swap(shared_->afterAnswer);
    for (auto& action : actions) action();
}

}  // namespace vexmoor
