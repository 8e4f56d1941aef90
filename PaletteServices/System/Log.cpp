#include "PaletteServices/System/Log.hpp"

#include "PaletteCore/Persistence/StagedFileSweep.hpp"

#include <cstring>
#include <utility>

namespace vexmoor {
namespace {

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

SinkSlot& slot() {
    static SinkSlot instance;
    return instance;
}

std::shared_ptr<LogSink> currentSink() {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    if (!s.sink) s.sink = systemLogSink();
    return s.sink;
}

}  // namespace

void MemoryLogSink::write(LogLevel level, std::string_view category, std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(category), std::string(message)});
}

std::vector<LogEntry> MemoryLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void MemoryLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink) {
    auto& s = slot();
    std::lock_guard lock(s.mutex);
    auto previous = std::exchange(s.sink, std::move(sink));
    return previous ? previous : systemLogSink();
}

void Log::error(std::string_view message) const { currentSink()->write(LogLevel::error, category_, message); }

void Log::info(std::string_view message) const { currentSink()->write(LogLevel::info, category_, message); }

void logStagedSweep(const StagedFileSweep& sweep, const Log& log) {
    for (const auto& file : sweep.removed) log.info("removed leftover staged file " + file.string());
    for (const auto& failure : sweep.failed)
        log.error("leftover staged file " + failure.path.string() +
                  " not removed: " + std::strerror(failure.errorNumber));
}

}  // namespace vexmoor
