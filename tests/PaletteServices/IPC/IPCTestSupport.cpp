#include "IPCTestSupport.hpp"

#include "PaletteCore/Async/Sleep.hpp"
#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteServices/System/UnixSocket.hpp"
#include "support/ServicesTestSupport.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace vexmoor::test {
namespace {

using namespace std::chrono_literals;

std::int64_t intArg(const CLIRequest& request, const std::string& key) {
    const auto found = request.args.find(key);
    return found == request.args.end() ? 0 : found->second.intValue().value_or(0);
}

// Counts the request in flight while it lives.
class InFlight {
public:
    explicit InFlight(RouterState& state) : state_(state) {
        ++state_.started;
        const int now = ++state_.inFlight;
        int seen = state_.maxInFlight;
        while (now > seen && !state_.maxInFlight.compare_exchange_weak(seen, now)) {
        }
    }
    ~InFlight() { --state_.inFlight; }

private:
    RouterState& state_;
};

Task<JSONValue> route(std::shared_ptr<RouterState> state, CLIRequest request, CLIEventSink sink) {
    InFlight counted(*state);
    const auto& cmd = request.cmd;
    if (cmd == "echo") co_return JSONValue(request.args);
    if (cmd == "length") {
        const auto pad = request.args.at("pad").stringValue();
        co_return static_cast<std::int64_t>(pad ? pad->size() : 0);
    }
    if (cmd == "bytes") co_return std::string(static_cast<std::size_t>(intArg(request, "count")), 'r');
    if (cmd == "nan") co_return JSONValue(std::nan(""));
    if (cmd == "fail") {
        const auto kind = request.args.at("kind").stringValue().value_or("");
        if (kind == "cli") throw CLIError(CLIErrorCode::notFound, "No item “x/y”.");
        if (kind == "palette") throw PaletteError(PaletteErrorCode::noTrack);
        if (kind == "cancelled") throw TaskCancelled();
        if (kind == "runtime") throw std::runtime_error("disk on fire");
        throw 42;
    }
    if (cmd == "events") {
        JSONValue::Array sent;
        for (std::int64_t i = 0; i < intArg(request, "count"); ++i)
            sent.emplace_back(sink.send(JSONValue::object({{"n", i}})));
        if (request.args.contains("huge")) sent.emplace_back(sink.send(std::string(70000, 'e')));
        co_return sent;
    }
    if (cmd == "mark") {
        std::lock_guard lock(state->mutex);
        state->marks.push_back(request.args.at("name").stringValue().value_or(""));
        co_return nullptr;
    }
    if (cmd == "wait" || cmd == "ordered") {
        if (cmd == "ordered") sink.keepOrder();
        try {
            co_await state->gate.task();
        } catch (const TaskCancelled&) {
            ++state->cancelled;
            throw;
        }
        co_return request.id;
    }
    if (cmd == "open") {
        state->gate.setValue();
        co_return nullptr;
    }
    if (cmd == "tick") {
        co_await sleepFor(std::chrono::milliseconds(intArg(request, "eventMs")));
        sink.send("tick");
        co_await sleepFor(std::chrono::milliseconds(intArg(request, "ms")));
        co_return "done";
    }
    if (cmd == "sleep") {
        co_await sleepFor(std::chrono::milliseconds(intArg(request, "ms")));
        co_return nullptr;
    }
    throw CLIError(CLIErrorCode::unknownCommand, "Unknown command “" + cmd + "”.");
}

}  // namespace

CLIRequestHandler makeTestRouter(std::shared_ptr<RouterState> state) {
    return [state](CLIRequest request, CLIEventSink sink) { return route(state, std::move(request), std::move(sink)); };
}

CLIRequest request(std::int64_t id, std::string cmd, JSONValue::Object args) {
    return {.id = id, .cmd = std::move(cmd), .args = std::move(args)};
}

RawClient::RawClient(RunLoop& loop, const std::filesystem::path& socketPath)
    : loop_(loop), fd_(UnixSocket::makeStreamSocket()) {
    UnixSocket::connect(fd_, socketPath.string(), 1s);
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
}

void RawClient::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            loop_.runOnce(10ms);
        } else {
            throw std::runtime_error("write failed");
        }
    }
}

bool RawClient::readAvailable() {
    bool any = false;
    char buffer[65536];
    while (!closed_) {
        const ssize_t count = ::recv(fd_.get(), buffer, sizeof buffer, 0);
        if (count > 0) {
            input_.append(buffer, static_cast<std::size_t>(count));
            any = true;
        } else if (count == 0 || errno == ECONNRESET) {
            closed_ = true;
        } else {
            break;
        }
    }
    return any;
}

std::vector<std::string> RawClient::readLines(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::string> lines;
    const auto take = [&] {
        std::size_t end;
        while (lines.size() < count && (end = input_.find('\n')) != std::string::npos) {
            lines.push_back(input_.substr(0, end));
            input_.erase(0, end + 1);
        }
        return lines.size() == count;
    };
    runUntil(
        loop_,
        [&] {
            readAvailable();
            return take() || closed_;
        },
        timeout);
    take();
    return lines;
}

bool RawClient::waitForClose(std::chrono::milliseconds timeout) {
    return runUntil(
        loop_,
        [&] {
            readAvailable();
            return closed_;
        },
        timeout);
}

void RawClient::shutdownWriting() { ::shutdown(fd_.get(), SHUT_WR); }

}  // namespace vexmoor::test
