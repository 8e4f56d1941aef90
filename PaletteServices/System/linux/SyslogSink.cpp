#include "PaletteServices/System/Log.hpp"

#include <syslog.h>
#include <climits>
#include <mutex>

namespace vexmoor {
namespace {

class SyslogSink final : public LogSink {
public:
    SyslogSink() {
        // The ident must outlive every syslog call: a literal does.
        ::openlog(systemLogIdentifier.data(), LOG_PID, LOG_USER);
    }

    void write(LogLevel level, std::string_view category, std::string_view message) override {
        // The message is an argument, never the format: it carries outside text.
        ::syslog(level == LogLevel::error ? LOG_ERR : LOG_INFO, "[%.*s] %.*s", length(category), category.data(),
                 length(message), message.data());
    }

private:
    static int length(std::string_view text) { return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size()); }
};

}  // namespace

std::shared_ptr<LogSink> systemLogSink() {
    static const auto sink = std::make_shared<SyslogSink>();
    return sink;
}

}  // namespace vexmoor
