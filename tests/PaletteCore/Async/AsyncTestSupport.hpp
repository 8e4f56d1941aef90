#pragma once

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/Task.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace vexmoor::test {

using namespace std::chrono_literals;

// Counts live coroutine frames. A coroutine takes a FrameProbe by value: the
// copy in its frame lives exactly as long as the frame.
struct FrameCount {
    int live = 0;
};

class FrameProbe {
public:
    explicit FrameProbe(FrameCount& count) : count_(&count) { ++count_->live; }
    FrameProbe(const FrameProbe& other) : count_(other.count_) { ++count_->live; }
    FrameProbe& operator=(const FrameProbe&) = delete;
    ~FrameProbe() { --count_->live; }

private:
    FrameCount* count_;
};

// Appends its text to a log when it goes, so a test sees which frames were
// unwound and in what order.
class UnwindMark {
public:
    UnwindMark(std::vector<std::string>& log, std::string text) : log_(log), text_(std::move(text)) {}
    UnwindMark(const UnwindMark&) = delete;
    UnwindMark& operator=(const UnwindMark&) = delete;
    ~UnwindMark() { log_.push_back(text_); }

private:
    std::vector<std::string>& log_;
    std::string text_;
};

inline Task<int> valueNow(FrameProbe, int value) { co_return value; }

inline Task<int> valueAfter(FrameProbe, Executor::Duration delay, int value) {
    co_await sleepFor(delay);
    co_return value;
}

}  // namespace vexmoor::test
