#include "PaletteServices/Cubase/CubaseWindowTracker.hpp"

#include "PaletteServices/System/SerialQueue.hpp"

#include <condition_variable>
#include <mutex>

namespace vexmoor {

// One read of one process. The queue stores the answer; the main thread
// waits for it or takes it over when it lands.
struct CubaseWindowTracker::WindowRead {
    explicit WindowRead(std::int32_t p) : pid(p) {}

    const std::int32_t pid;
    std::mutex mutex;
    std::condition_variable stored;
    std::optional<std::optional<Rect>> answer;

    void store(std::optional<Rect> bounds) {
        {
            std::lock_guard lock(mutex);
            answer = bounds;
        }
        stored.notify_all();
    }
    bool wait(std::chrono::nanoseconds limit) {
        std::unique_lock lock(mutex);
        return stored.wait_for(lock, limit, [&] { return answer.has_value(); });
    }
    std::optional<std::optional<Rect>> take() {
        std::lock_guard lock(mutex);
        return answer;
    }
};

// The main thread's state, which late landings reach weakly.
struct CubaseWindowTracker::Shared {
    std::optional<Answer> latest;
    std::shared_ptr<WindowRead> inFlight;

    void land(const std::shared_ptr<WindowRead>& read) {
        // A read landed already, by a waiting caller, does nothing here.
        if (read != inFlight) return;
        const auto answer = read->take();
        if (!answer) return;
        latest = Answer{.pid = read->pid, .bounds = *answer};
        inFlight.reset();
    }
};

CubaseWindowTracker::CubaseWindowTracker(Executor& main, BoundsReader readBounds)
    : main_(main),
      readBounds_(std::make_shared<const BoundsReader>(std::move(readBounds))),
      shared_(std::make_shared<Shared>()),
      queue_(std::make_unique<SerialQueue>("Vexmoor.CubaseWindowTracker")) {}

CubaseWindowTracker::~CubaseWindowTracker() = default;

void CubaseWindowTracker::refresh(std::int32_t pid) {
    if (shared_->inFlight) return;
    auto read = std::make_shared<WindowRead>(pid);
    shared_->inFlight = read;
    queue_->post([&main = main_, reader = readBounds_, read, weak = std::weak_ptr<Shared>(shared_)] {
        read->store((*reader)(read->pid));
        main.post([weak, read] {
            if (auto shared = weak.lock()) shared->land(read);
        });
    });
}

std::optional<Rect> CubaseWindowTracker::latestBounds(std::int32_t pid, std::chrono::nanoseconds limit) {
    refresh(pid);
    if (auto read = shared_->inFlight; read && read->pid == pid && read->wait(limit)) shared_->land(read);
    const auto& latest = shared_->latest;
    if (latest && latest->pid == pid) return latest->bounds;
    return std::nullopt;
}

const std::optional<CubaseWindowTracker::Answer>& CubaseWindowTracker::latest() const { return shared_->latest; }

bool CubaseWindowTracker::isReading() const { return shared_->inFlight != nullptr; }

}  // namespace vexmoor
