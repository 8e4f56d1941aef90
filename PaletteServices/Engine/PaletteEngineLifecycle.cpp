#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteServices/System/LoginItem.hpp"

namespace vexmoor {

void PaletteEngine::start() {
    if (isStarted_) return;
    isStarted_ = true;

    const std::weak_ptr<PaletteEngine> weak = weak_from_this();
    link_->onMessage = [weak](const ScriptMessage& message) {
        if (auto self = weak.lock()) self->received(message);
    };
    link_->onRequestTimeout = [weak](const ScriptLink::TicketPtr& ticket) {
        if (auto self = weak.lock()) self->requestTimedOut(ticket);
    };
    link_->onPingLost = [weak] {
        if (auto self = weak.lock()) self->pingLost();
    };
    monitor_->setOnChange([weak](const CubaseMonitorChange& change) {
        if (auto self = weak.lock()) self->cubaseChanged(change);
    });
    monitor_->start();

    storedStatus_.launchAtLogin = LoginItem::status(LoginItem::Environment::current());
    storedStatus_.documents =
        engineState_.document().scriptInstalled ? DocumentsAccess::granted : DocumentsAccess::unknown;
    checkAccessibility();
    reportRefusedDocuments();
    loadLearning();
    // A handle kept from an earlier start is dropped, not cancelled.
    catalogLoad_ = reloadCatalog(false);
    // App actions, macros and chains are searchable before the catalog
    // arrives.
    rebuildIndexes();
    openPorts();
    if (const auto frontmost = monitor_->frontmostInstance()) {
        prepareAccessibility(*frontmost);
        system_->refreshCubaseWindow(frontmost->pid);
    }
    updateHotKeys();
    updateStatus();
}

void PaletteEngine::stop() {
    if (!isStarted_) return;
    isStarted_ = false;

    // The runs notice at their next step and end cancelled.
    for (const auto& run : sequences_) run->stop(SequenceRun::StopReason::cancelled());
    for (const auto& [id, combo] : registeredHotKeys_) hotKeys_->unregister(id);
    registeredHotKeys_.clear();
    if (launchPingTimer_) launchPingTimer_->cancel();
    launchPingTimer_.reset();
    if (watcher_) watcher_->stop();
    watcher_.reset();
    monitor_->stop();
    monitor_->setOnChange(nullptr);
    link_->close();
    if (snapshotTimer_) {
        snapshotTimer_->cancel();
        snapshotTimer_.reset();
        usageStore_->saveSnapshot(*learning_);
    }
    endActivityIfIdle();
    // Usage appended before and the snapshot above are on disk on return,
    // unless the files are still busy when the wait ends (a file call that
    // hangs, the first read of a very large log): the engine stops without
    // them then. What was written stays whole: the snapshot is replaced
    // atomically and the log only gains lines.
    const auto waitEnd = quitDeadline_ ? *quitDeadline_ - quitRestReserve : clock_.monotonicNow() + usageStopWait;
    if (!usageStore_->flush(waitEnd, clock_))
        logger_.error(quitDeadline_ ? std::string("usage files still busy as the quit's deadline nears: stopping "
                                                  "without waiting for them")
                                    : "usage files still busy after " + std::to_string(usageStopWait.count()) +
                                          " s: stopping without waiting for them");
}

namespace {

// Removes its entry once the operation is over, whatever it threw: a
// tracked operation reports its own failures, so what escapes is a fault.
Task<void> trackedBody(std::weak_ptr<PaletteEngine> weak, Task<void> operation,
                       std::function<void(PaletteEngine&)> finished) {
    try {
        co_await std::move(operation);
    } catch (const TaskCancelled&) {
    } catch (const std::exception& error) {
        Log("engine").error(std::string("background task failed: ") + error.what());
    }
    if (auto self = weak.lock()) finished(*self);
}

}  // namespace

SharedTask<void> PaletteEngine::track(Task<void> operation) {
    const std::int64_t id = ++nextBackgroundID_;
    // Started on a later turn: the entry is in place before it can end.
    auto handle = spawnShared(executor_, trackedBody(weak_from_this(), std::move(operation),
                                                     [id](PaletteEngine& engine) { engine.background_.erase(id); }));
    background_.emplace(id, handle);
    return handle;
}

}  // namespace vexmoor
