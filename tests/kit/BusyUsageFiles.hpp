#pragma once

#include "PaletteServices/Engine/UsageStore.hpp"

#include <future>
#include <thread>

namespace vexmoor::test {

// The usage store's queue held by a file call that does not return until
// release(), as a hung disk holds it; the constructor returns once the call
// holds the queue. The destructor releases it.
class BusyUsageFiles {
public:
    explicit BusyUsageFiles(UsageStore& store)
        : holder_([this, &store] {
              store.replacingFiles([this] {
                  entered_.set_value();
                  released_.wait();
              });
          }) {
        holding_.wait();
    }
    ~BusyUsageFiles() { release(); }
    BusyUsageFiles(const BusyUsageFiles&) = delete;
    BusyUsageFiles& operator=(const BusyUsageFiles&) = delete;

    // Lets the call return and waits for its thread.
    void release() {
        if (!holder_.joinable()) return;
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> entered_;
    std::future<void> holding_ = entered_.get_future();
    std::promise<void> release_;
    std::future<void> released_ = release_.get_future();
    std::thread holder_;
};

}  // namespace vexmoor::test
