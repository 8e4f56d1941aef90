#include "PaletteServices/System/DedicatedThreads.hpp"

#include <pthread.h>

#include <thread>

namespace vexmoor {

DedicatedThreads::DedicatedThreads(Executor& main) : shared_(std::make_shared<Shared>()) { shared_->main = &main; }

DedicatedThreads::~DedicatedThreads() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->main = nullptr;
    }
    // Released here, on the main thread: their awaiters learn that no
    // answer will come.
    auto pending = std::move(shared_->pending);
    shared_->pending.clear();
    pending.clear();
}

void DedicatedThreads::deliver(const std::shared_ptr<Shared>& shared, std::uint64_t id, Completion complete) {
    std::lock_guard lock(shared->mutex);
    if (!shared->main) return;
    shared->main->post([shared, id, complete = std::move(complete)] {
        const auto found = shared->pending.find(id);
        if (found == shared->pending.end()) return;  // closed meanwhile
        const auto source = std::move(found->second);
        shared->pending.erase(found);
        complete(source.get());
    });
}

void DedicatedThreads::startThread(std::string name, std::function<void()> body) {
    // Linux has no thread quality of service for an ordinary user to
    // raise; the name is what shows in a debugger and in top.
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        body();
    }).detach();
}

}  // namespace vexmoor
