#include "PaletteServices/System/SerialQueue.hpp"

#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/RunLoop.hpp"

#include <pthread.h>
#include <optional>

namespace vexmoor {
namespace {

// The kernel keeps 15 bytes of a thread's name: the most telling part of
// "ad.tesk.Vexmoor.usage" is its end.
std::string threadName(const std::string& label) {
    const auto dot = label.rfind('.');
    std::string name = dot == std::string::npos ? label : label.substr(dot + 1);
    if (name.size() > 15) {
        name.resize(15);
        // Not cut inside a UTF-8 sequence.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    }
    return name;
}

}  // namespace

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    std::promise<WorkResult<RunLoop*>> ready;
    auto loop = ready.get_future();
    // The thread owns the promise: it may still be inside set_value() when
    // this constructor returns.
    thread_ = std::thread(
        [this, name = threadName(label_), ready = std::move(ready)]() mutable { work(std::move(name), ready); });
    try {
        loop_ = loop.get().get();
    } catch (...) {
        thread_.join();
        throw;
    }
}

SerialQueue::~SerialQueue() {
    // Queued behind everything posted so far, so all of it runs first.
    loop_->post([loop = loop_] { loop->stop(); });
    thread_.join();
}

void SerialQueue::work(std::string name, std::promise<WorkResult<RunLoop*>>& ready) {
    ::pthread_setname_np(::pthread_self(), name.c_str());
    std::optional<RunLoop> loop;
    auto made = WorkResult<RunLoop*>::of([&loop] { return &loop.emplace(); });
    const bool running = made.hasValue();
    ready.set_value(std::move(made));
    if (!running) return;
    // A function that throws must not end the process; what else was due
    // stays queued and the loop goes on.
    for (;;) {
        try {
            loop->run();
            return;
        } catch (const std::exception& error) {
            Log("queue").error("work on " + label_ + " failed: " + error.what());
        } catch (...) {
            Log("queue").error("work on " + label_ + " failed");
        }
    }
}

void SerialQueue::post(Function fn) { loop_->post(std::move(fn)); }

TimerHandle SerialQueue::postAfter(Duration delay, Function fn) { return loop_->postAfter(delay, std::move(fn)); }

FdWatch SerialQueue::watch(int fd, FdEvent event, Function fn) { return loop_->watch(fd, event, std::move(fn)); }

bool SerialQueue::isCurrent() const { return loop_->isCurrent(); }

}  // namespace vexmoor
