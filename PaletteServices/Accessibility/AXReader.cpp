#include "PaletteServices/Accessibility/AXReader.hpp"

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteServices/Accessibility/AXElementCache.hpp"
#include "PaletteServices/Accessibility/AXReaderError.hpp"
#include "PaletteServices/Accessibility/SnapshotJob.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/RunOn.hpp"
#include "PaletteServices/System/SerialQueue.hpp"

#include <mutex>
#include <type_traits>
#include <utility>

namespace vexmoor {

// What the queue's work shares with the reader: the cache, touched only on
// the queue, and the flight box, under its lock.
struct AXReader::Shared {
    Shared(const Executor& queue, AXClient client) : cache(queue, std::move(client)) {}

    AXElementCache cache;

    std::mutex flightMutex;
    bool isInFlight = false;
    // The last snapshot a job finished, with its process.
    std::optional<std::pair<std::int32_t, AccessibilitySnapshot>> last;
};

namespace {

const Clock& systemClock() {
    static const SystemClock clock;
    return clock;
}

// Runs `work` with the cache on the queue and hands its result back to the
// awaiting task.
template <class Shared, class F>
Task<std::invoke_result_t<F&, AXElementCache&>> onQueue(Executor& queue, std::shared_ptr<Shared> shared, F work) {
    auto onCache = [shared = std::move(shared), work = std::move(work)]() mutable { return work(shared->cache); };
    if constexpr (std::is_void_v<std::invoke_result_t<F&, AXElementCache&>>)
        co_await runOn(queue, std::move(onCache));
    else
        co_return co_await runOn(queue, std::move(onCache));
}

// Only what a snapshot reads: a copy that leaves the menu hints behind.
CubaseUITable snapshotTable(const CubaseUITable& table) {
    return {.languageCode = table.languageCode,
            .indicatorPaths = table.indicatorPaths,
            .undoPath = table.undoPath,
            .windowTitleRules = table.windowTitleRules};
}

template <class Shared>
Task<std::vector<MenuEntry>> walkMenuBarOn(Executor& queue, std::shared_ptr<Shared> shared, std::int32_t pid,
                                           std::chrono::nanoseconds pause, bool includeAppleMenu) {
    // Lambdas are named, not temporaries of the co_await expression: g++ 12
    // frees the captures of such a temporary twice.
    auto listMenus = [pid, includeAppleMenu](AXElementCache& cache) {
        return cache.topLevelMenus(pid, includeAppleMenu);
    };
    const auto menus = co_await onQueue(queue, shared, std::move(listMenus));
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < menus.size(); ++i) {
        // The queue is free during the pause: snapshots and other reads go
        // between two menus, and may point the cache elsewhere.
        if (i > 0 && pause > std::chrono::nanoseconds::zero()) co_await sleepFor(pause);
        co_await checkCancellation();
        auto walkOne = [pid, menu = menus[i]](AXElementCache& cache) {
            if (cache.pid() != pid) throw AXReaderError::targetChanged();
            return cache.walk(menu.element, menu.title);
        };
        auto found = co_await onQueue(queue, shared, std::move(walkOne));
        entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    co_return entries;
}

}  // namespace

AXReader::AXReader() : AXReader(AXClient{.timeout = messagingTimeout}) {}

AXReader::AXReader(AXClient client)
    : ownQueue_(std::make_unique<SerialQueue>("Vexmoor.AXReader")),
      queue_(*ownQueue_),
      clock_(systemClock()),
      shared_(std::make_shared<Shared>(queue_, std::move(client))) {}

AXReader::AXReader(AXClient client, Executor& queue, const Clock& clock)
    : queue_(queue), clock_(clock), shared_(std::make_shared<Shared>(queue_, std::move(client))) {}

AXReader::~AXReader() = default;

AccessibilitySnapshot AXReader::snapshot(std::int32_t pid, bool isCubaseFrontmost, const CubaseUITable* table,
                                         std::chrono::nanoseconds budget) {
    if (!isCubaseFrontmost || !table) return AccessibilitySnapshot::unknown(isCubaseFrontmost);
    const auto deadline = clock_.monotonicNow() + budget;
    {
        std::lock_guard lock(shared_->flightMutex);
        // One job at a time: a stalled Cubase must not pile up reads.
        if (shared_->isInFlight) {
            if (!shared_->last || shared_->last->first != pid) return AccessibilitySnapshot::unknown(true);
            AccessibilitySnapshot stale = shared_->last->second;
            stale.isStale = true;
            return stale;
        }
        shared_->isInFlight = true;
    }
    auto job = std::make_shared<SnapshotJob>();
    queue_.post([shared = shared_, job, pid, table = snapshotTable(*table)] {
        try {
            shared->cache.readSnapshot(pid, table, *job);
        } catch (const std::exception& error) {
            // The flight must end all the same, or no snapshot would ever be read again.
            Log("accessibility").error(std::string("snapshot read failed: ") + error.what());
        }
        const AccessibilitySnapshot snapshot = job->complete();
        {
            std::lock_guard lock(shared->flightMutex);
            shared->isInFlight = false;
            shared->last.emplace(pid, snapshot);
        }
        job->signalDone();
    });
    job->wait(deadline, clock_);
    return job->snapshot();
}

Task<void> AXReader::prepare(std::int32_t pid, const CubaseUITable& table) {
    std::vector<MenuPath> paths;
    for (const auto& [indicator, path] : table.indicatorPaths) paths.push_back(path);
    paths.push_back(table.undoPath);
    return onQueue(queue_, shared_,
                   [pid, paths = std::move(paths)](AXElementCache& cache) { cache.warmUp(pid, paths); });
}

Task<void> AXReader::reset() {
    return onQueue(queue_, shared_, [](AXElementCache& cache) { cache.reset(); });
}

Task<std::vector<std::optional<bool>>> AXReader::enabledStates(std::int32_t pid, std::vector<MenuPath> paths) {
    return onQueue(queue_, shared_,
                   [pid, paths = std::move(paths)](AXElementCache& cache) { return cache.enabledStates(pid, paths); });
}

Task<std::vector<MenuEntry>> AXReader::walkMenuBar(std::int32_t pid, std::chrono::nanoseconds pauseBetweenMenus,
                                                   bool includeAppleMenu) {
    return walkMenuBarOn(queue_, shared_, pid, pauseBetweenMenus, includeAppleMenu);
}

}  // namespace vexmoor
