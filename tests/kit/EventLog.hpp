#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vexmoor::test {

// One list of what the fakes were asked to do, in the order it happened
// across all of them: "monitor.start", "transport.open",
// "hotKeys.register 1", ... A fake without a log records nothing here.
class EventLog {
public:
    void add(std::string event) { events_.push_back(std::move(event)); }
    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<std::string> events_;
};

// Adds to the log when there is one.
inline void recordEvent(const std::shared_ptr<EventLog>& log, std::string event) {
    if (log) log->add(std::move(event));
}

}  // namespace vexmoor::test
