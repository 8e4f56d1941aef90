#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// Two levels: error for every failure that is survived, info for notable
// successes.
enum class LogLevel { error, info };

struct LogEntry {
    LogLevel level = LogLevel::info;
    std::string category;
    std::string message;
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// Where log lines go. Written to from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view category, std::string_view message) = 0;
};

// Keeps every line in memory, for tests.
class MemoryLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view category, std::string_view message) override;
    std::vector<LogEntry> entries() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

// The system log: syslog(3) under the ident "ad.tesk.Vexmoor", the category
// leading the message in brackets.
std::shared_ptr<LogSink> systemLogSink();
inline constexpr std::string_view systemLogIdentifier = "ad.tesk.Vexmoor";
// What a user types to read the system log: syslog(3) lands in the
// systemd journal, filtered by the ident.
inline constexpr std::string_view systemLogReader = "journalctl -t ad.tesk.Vexmoor";

// Where every Log writes: the system log unless replaced. Gives the sink it
// replaces; null restores the system log.
std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink);

// The logger of one area ("engine", "catalog", "learning", ...). Messages
// are short lower-case phrases; every argument in them is public, since the
// system log has no private fields.
class Log {
public:
    explicit Log(std::string category) : category_(std::move(category)) {}

    void error(std::string_view message) const;
    void info(std::string_view message) const;
    const std::string& category() const { return category_; }

private:
    std::string category_;
};

struct StagedFileSweep;

// What a sweep of leftover staged files did, in `log`: each file removed,
// and each one it could not remove with the reason.
void logStagedSweep(const StagedFileSweep& sweep, const Log& log);

}  // namespace vexmoor
