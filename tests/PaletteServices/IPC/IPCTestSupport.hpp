#pragma once

#include "PaletteCore/Async/CompletionSource.hpp"
#include "PaletteCore/Support/FileDescriptor.hpp"
#include "PaletteServices/IPC/CLIClientError.hpp"
#include "PaletteServices/IPC/CLIRequestHandler.hpp"
#include "PaletteServices/IPC/CLIServer.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "support/ScriptedServer.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vexmoor {

// Failures print the error's textual form and the response's line.
inline void PrintTo(const CLIClientError& error, std::ostream* out) { *out << error.what(); }
inline void PrintTo(const CLISocketError& error, std::ostream* out) { *out << error.what(); }
inline void PrintTo(const CLIResponse& response, std::ostream* out) { *out << encodeJSONText(response); }

}  // namespace vexmoor

namespace vexmoor::test {

inline constexpr const char* testBuild = "test-build";

// What the test router saw. Atomic: the server may run on its own thread.
struct RouterState {
    std::atomic<int> started{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    std::atomic<int> cancelled{0};
    // "wait" requests end when it opens ("open", or the test).
    CompletionSource<void> gate;
    // The names of the "mark" requests, in the order they ran.
    std::mutex mutex;
    std::vector<std::string> marks;
};

// A router of test commands, each saying what it does by its word:
//   echo       the arguments back
//   length     how many bytes args.pad holds
//   bytes      a string of args.count bytes
//   nan        a number without a JSON form
//   fail       throws what args.kind names: cli, palette, cancelled, runtime, other
//   events     sends args.count events {"n": i} (and one of 70000 bytes when
//              args.huge), then the result of each send as a list
//   wait       waits for the gate; counts a cancellation on the way out
//   ordered    as wait, asking the connection's later requests to wait for it
//   mark       notes args.name in the marks, then gives null
//   open       opens the gate
//   tick       sends an event after args.eventMs, then gives "done" after
//              args.ms more
//   sleep      gives null after args.ms
CLIRequestHandler makeTestRouter(std::shared_ptr<RouterState> state);

CLIRequest request(std::int64_t id, std::string cmd, JSONValue::Object args = {});

// A non-blocking client on the test's own thread, which turns the loop of
// the server while it waits. Bytes as they come, no protocol of its own.
class RawClient {
public:
    RawClient(RunLoop& loop, const std::filesystem::path& socketPath);

    void write(std::string_view bytes);
    // The next `count` lines (without line feeds), waiting at most `timeout`;
    // fewer when the connection ends first.
    std::vector<std::string> readLines(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // True once the server closed: end of file or a reset, after reading
    // whatever came before.
    bool waitForClose(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads what is there without turning the loop; false when nothing was.
    bool readAvailable();
    void shutdownWriting();
    void close() { fd_.reset(); }
    int fd() const { return fd_.get(); }

private:
    RunLoop& loop_;
    FileDescriptor fd_;
    std::string input_;
    bool closed_ = false;
};

}  // namespace vexmoor::test
