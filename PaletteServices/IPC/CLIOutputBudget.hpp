#pragma once

#include "PaletteCore/Async/Executor.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

namespace vexmoor {

// The unwritten output of all of a server's connections, held to one
// budget: clients that never read are each cut off only at their own bound,
// and many of them together would otherwise fill the app's memory.
//
// Past the budget, a connection that holds its share or more, or already
// runs a request, starts no new request (and so reads no more of them)
// until the budget has room again or its own output drains; one that holds
// less goes on one request at a time, so that a small answer such as a
// status still comes. Nothing queued is ever dropped for the budget. Once
// much of what was held is gone, the freed memory is handed back to the
// system rather than kept by the allocator.
//
// Main thread only, like the connections that share it.
class CLIOutputBudget : public std::enable_shared_from_this<CLIOutputBudget> {
public:
    // How far the output held must fall below its high mark before the
    // freed memory is handed back, and how long after that fall: the
    // connections of a flood that ends close together.
    static constexpr std::size_t returnMemoryAfterBytes = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds returnMemoryDelay{500};

    // `shareBytes`: what one connection may hold past the budget and still
    // start a request.
    CLIOutputBudget(Executor& executor, std::size_t limitBytes, std::size_t shareBytes);
    ~CLIOutputBudget();
    CLIOutputBudget(const CLIOutputBudget&) = delete;
    CLIOutputBudget& operator=(const CLIOutputBudget&) = delete;

    // Bytes queued for a client, and bytes written or dropped.
    void add(std::size_t bytes);
    void release(std::size_t bytes);

    // Whether a connection holding `heldBytes` unwritten, with
    // `requestsRunning` requests in its handler's hands, may start one more.
    bool allowsStart(std::size_t heldBytes, std::size_t requestsRunning) const;
    // Calls `wake` in a later turn once the budget has room again. One wake
    // per waiter: a later call replaces the earlier one.
    void wakeWhenRoom(const void* waiter, std::function<void()> wake);
    void forget(const void* waiter);

    bool isExceeded() const { return pendingBytes_ > limitBytes_; }
    std::size_t pendingBytes() const { return pendingBytes_; }
    std::size_t limitBytes() const { return limitBytes_; }
    std::size_t shareBytes() const { return shareBytes_; }

private:
    void wakeWaiters();
    void returnMemory();

    Executor& executor_;
    const std::size_t limitBytes_;
    const std::size_t shareBytes_;
    std::size_t pendingBytes_ = 0;
    // The most held since freed memory was last handed back.
    std::size_t highMarkBytes_ = 0;
    std::unordered_map<const void*, std::function<void()>> waiters_;
    bool wakeScheduled_ = false;
    TimerHandle memoryReturn_;
};

}  // namespace vexmoor
