/*
 * Runs every usage-file operation on queue_: queued calls post the work and return, asynchronous
 * ones wrap it in a SharedTask through runOn, and waiting ones block in runNow until the queue has
 * run it. Loading reads the event log, opened once into log_, and the snapshot, then replays newer
 * events onto the snapshot or rebuilds the model from the log and writes a fresh snapshot. Moving
 * items rewrites the logged names, then the snapshot.
 */
#include "PaletteServices/Engine/UsageStore.hpp"

#include "PaletteCore/Async/WorkResult.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteServices/System/RunOn.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vexmoor {

template <class F>
auto UsageStore::runNow(F work) -> decltype(work()) {
    // Posting from the queue itself and then waiting would wait on work that can never start.
    if (queue_.isCurrent()) throw std::logic_error("a waiting usage-store operation called from its own queue");
    using T = decltype(work());
    std::promise<WorkResult<T>> promise;
    auto result = promise.get_future();
    // The lambda captures by reference, which holds since get() blocks until it ran; an error the
    // work throws comes back through the final get() in the caller.
    queue_.post([&promise, &work] { promise.set_value(WorkResult<T>::of(work)); });
    return result.get().get();
}

UsageStore::UsageStore(AppPaths paths) : paths_(std::move(paths)) {}

SharedTask<LearningModel> UsageStore::load() {
    return runOn(queue_, [this] { return loadModel(); });
}

void UsageStore::append(std::vector<UsageEvent> events) {
    if (events.empty()) return;
    queue_.post([this, events = std::move(events)] {
        // Only logged: nobody waits on a queued call to receive the error.
        try {
            openedLog().append(events);
        } catch (const std::exception& e) {
            logger_.error(std::string("usage log append failed: ") + e.what());
        }
    });
}

void UsageStore::saveSnapshot(const LearningModel& model) {
    queue_.post([this, model] { writeSnapshot(model); });
}

SharedTask<std::optional<LearningModel>> UsageStore::moveItems(ItemMoves moves) {
    return runOn(queue_, [this, moves = std::move(moves)] { return modelMovingItems(moves); });
}

LearningModel UsageStore::loadNow() {
    return runNow([this] { return loadModel(); });
}

std::optional<LearningModel> UsageStore::moveItemsNow(ItemMoves moves) {
    // moves is captured by reference, which holds because runNow waits for the work.
    return runNow([this, &moves] { return modelMovingItems(moves); });
}

void UsageStore::clear() {
    runNow([this] {
        openedLog().removeAll();
        AtomicFile::write(LearningModel().snapshotData(), paths_.usageSnapshot(), 0600);
    });
}

void UsageStore::replacingFiles(const std::function<void()>& body) {
    runNow([this, &body] {
        // Forgetting the log makes openedLog reopen the file after body has replaced it.
        log_.reset();
        body();
    });
}

void UsageStore::flush() {
    runNow([] {});
}

bool UsageStore::flush(BootClock::time_point deadline, const Clock& clock) {
    if (queue_.isCurrent()) throw std::logic_error("a waiting usage-store operation called from its own queue");
    // Shared: the queue may reach it after this call gave up.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    queue_.post([done] { done->set_value(); });
    // The clock is read again after each short wait: it decides, be it
    // the machine's or a test's that another thread moves.
    for (;;) {
        const auto left = deadline - clock.monotonicNow();
        // With 50 ms left it waits 20 ms and reads the clock again; with 5 ms left it waits 5 ms;
        // past the deadline it checks once with a zero wait.
        const auto wait = std::clamp<BootClock::duration>(left, BootClock::duration::zero(), flushPollInterval);
        if (finished.wait_for(wait) == std::future_status::ready) return true;
        // Gives up once this wait already covered all the time left.
        if (left <= wait) return false;
    }
}

JSONLinesLog& UsageStore::openedLog() {
    // Opened on first use and kept until replacingFiles forgets it.
    if (!log_) log_.emplace(paths_.usageEvents(), maxLoggedEvents);
    return *log_;
}

std::optional<std::vector<UsageEvent>> UsageStore::readEvents(std::string_view failureMessage) {
    try {
        return readEventsOrThrow(failureMessage);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<UsageEvent> UsageStore::readEventsOrThrow(std::string_view failureMessage) {
    try {
        // A missing log reads as empty.
        return openedLog().entries<UsageEvent>();
    } catch (const fileio::ReadError& e) {
        logger_.error(std::string(failureMessage) + e.path1().filename().string() + " " +
                      fileio::readFailure(e.code().value()));
        throw;
    } catch (const std::exception& e) {
        logger_.error(std::string(failureMessage) + e.what());
        throw;
    }
}

LearningModel UsageStore::loadModel() {
    // An unreadable log counts as empty here, after the message.
    const auto events = readEvents("usage log unreadable: ").value_or(std::vector<UsageEvent>{});
    std::optional<LearningModel> model;
    // A missing snapshot is silent, another read error is logged, and a snapshot that fails to
    // parse is noted at info level; each case rebuilds from the log.
    if (auto data = fileio::readBoundedFile(paths_.usageSnapshot(), maxSnapshotBytes); data.errorNumber == 0) {
        try {
            model = LearningModel::fromSnapshot(data.data);
        } catch (const std::exception& e) {
            logger_.info(std::string("usage snapshot rebuilt from the log: ") + e.what());
        }
    } else if (data.errorNumber != ENOENT) {
        logger_.error("usage snapshot not read (" + fileio::readFailure(data.errorNumber) + "): rebuilt from the log");
    }
    if (model) {
        // Only events newer than the snapshot are replayed: with snapshot seq 100 and logged seqs
        // 95 to 120, the events 101 to 120 are recorded.
        for (const auto& event : events)
            if (event.seq > model->seq()) model->record(event);
        return std::move(*model);
    }
    LearningModel rebuilt(events);
    // Written at once so the next load need not replay the whole log.
    writeSnapshot(rebuilt);
    return rebuilt;
}

void UsageStore::writeSnapshot(const LearningModel& model) {
    try {
        AtomicFile::write(model.snapshotData(), paths_.usageSnapshot(), 0600);
    } catch (const std::exception& e) {
        // A failed snapshot write is only logged; the log stays the source of truth.
        logger_.error(std::string("usage snapshot not written: ") + e.what());
    }
}

std::optional<LearningModel> UsageStore::modelMovingItems(const ItemMoves& moves) {
    constexpr std::string_view failure = "usage not moved to the new names: ";
    // Unlike load, a read failure is thrown here, so the log is never rewritten from an empty
    // list.
    const auto events = readEventsOrThrow(failure);
    auto moved = events;
    for (auto& event : moved) {
        // Each name is looked up once, without chaining: with A to B and B to C, an A becomes B.
        if (const auto to = moves.find(event.item); to != moves.end()) event.item = to->second;
        if (event.prev)
            if (const auto to = moves.find(*event.prev); to != moves.end()) event.prev = to->second;
    }
    // An unchanged list means no event named a moved item, and no file is touched.
    if (moved == events) return std::nullopt;
    try {
        openedLog().replaceAll(moved);
    } catch (const std::exception& e) {
        logger_.error(std::string(failure) + e.what());
        // Rethrown after logging so the SharedTask or moveItemsNow caller sees it; the snapshot is
        // not written then.
        throw;
    }
    LearningModel model(moved);
    writeSnapshot(model);
    return model;
}

}  // namespace vexmoor
