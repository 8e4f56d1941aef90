#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/SharedTask.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Model/ItemRef.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/SerialQueue.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vexmoor {

// The files behind usage learning: "usage-events.jsonl", the log of every
// executed item and the source of truth, and "usage.json", the learning
// model's snapshot that spares replaying the whole log at each start. Every
// file operation runs on the store's own serial queue, in call order, off
// the caller's thread. "Queued" operations return at once; "waiting" ones
// block until the queue ran everything before them and their own work, and
// must not be called from the queue.
class UsageStore {
public:
    static constexpr std::int64_t maxLoggedEvents = 20000;
    // The largest snapshot read: it sums up the log, which is never read
    // past its own bound. Anything larger, or anything but a regular file,
    // is rebuilt from the log.
    static constexpr std::size_t maxSnapshotBytes = JSONLinesLog::maxFileBytes;
    using ItemMoves = std::unordered_map<ItemRef, ItemRef>;

    explicit UsageStore(AppPaths paths);
    // Runs every operation queued before it, then ends the queue.
    ~UsageStore() = default;
    UsageStore(const UsageStore&) = delete;
    UsageStore& operator=(const UsageStore&) = delete;

    // The snapshot plus the log's newer events, or a model rebuilt from the
    // log (and written as the new snapshot) when there is no usable snapshot.
    SharedTask<LearningModel> load();
    // Queued; nothing for no events.
    void append(std::vector<UsageEvent> events);
    // Queued, with a copy of the model.
    void saveSnapshot(const LearningModel& model);
    // Queued: re-points the logged items and predecessors of `moves`,
    // rewrites the log and the snapshot and gives the model of the moved
    // events; nothing when no event named a moved item (no file touched).
    // Throws, after logging it, the error of a log that could not be read
    // or rewritten: the log is then as it was.
    SharedTask<std::optional<LearningModel>> moveItems(ItemMoves moves);

    // Waiting forms of load() and moveItems().
    LearningModel loadNow();
    std::optional<LearningModel> moveItemsNow(ItemMoves moves);
    // Waiting: the log keeps only its header and the snapshot becomes an
    // empty model's. Throws the write's error (a failed log leaves the
    // snapshot alone).
    void clear();
    // Waiting: forgets the opened log, so the next operation reads the file
    // afresh, then runs `body` on the queue, rethrowing its error.
    void replacingFiles(const std::function<void()>& body);
    // Waiting: returns once everything queued before it has run.
    void flush();
    // The same, waiting until `deadline` on `clock` at most: whether it
    // all ran. A file call that never returns then holds the queue alone,
    // not the caller.
    bool flush(BootClock::time_point deadline, const Clock& clock);

private:
    // How often a bounded flush reads its clock again.
    static constexpr std::chrono::milliseconds flushPollInterval{20};

    JSONLinesLog& openedLog();
    LearningModel loadModel();
    void writeSnapshot(const LearningModel& model);
    std::optional<LearningModel> modelMovingItems(const ItemMoves& moves);
    // The log's events; nothing (after the message) when it cannot be read.
    std::optional<std::vector<UsageEvent>> readEvents(std::string_view failureMessage);
    // The same, throwing the read's error after the message.
    std::vector<UsageEvent> readEventsOrThrow(std::string_view failureMessage);

    template <class F>
    auto runNow(F work) -> decltype(work());

    Log logger_{"learning"};
    AppPaths paths_;
    std::optional<JSONLinesLog> log_;  // touched on the queue only
    // Last, so that it is gone (its pending work run) before what that work uses.
    SerialQueue queue_{"ad.tesk.Vexmoor.usage"};
};

}  // namespace vexmoor
