#pragma once

#include "PaletteCore/Async/Clock.hpp"
#include "PaletteCore/Async/Executor.hpp"
#include "PaletteCore/Async/Task.hpp"
#include "PaletteCore/CLI/CLICommandRecords.hpp"
#include "PaletteCore/CLI/CLICommands.hpp"
#include "PaletteCore/CLI/CLIError.hpp"
#include "PaletteCore/CLI/CLIProbeRecords.hpp"
#include "PaletteCore/CLI/CLIProtocol.hpp"
#include "PaletteCore/CLI/CLIStatusRecords.hpp"
#include "PaletteCore/CLI/ClosedRange.hpp"
#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteServices/CLIHandlers/CLIDiagnosticsHandlers.hpp"
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"
#include "PaletteServices/CLIHandlers/CLIItemResolver.hpp"
#include "PaletteServices/Diagnostics/CLIDiagnosticsBackend.hpp"
#include "PaletteServices/IPC/CLIEventSink.hpp"
#include "PaletteServices/IPC/CLIRequestHandler.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// The app's one handler of the control socket: turns each request into
// engine work and the command's result record, or into a CLIError with a
// code and the user's sentence. It reaches the engine only through its
// interface and keeps nothing between requests but the finder's tables
// over the values it last ranked: each request reads the engine afresh.
//
// Main thread only. Made once with make(), after the engine and before the
// server; requests in progress keep it alive.
class CLICommandRouter : public std::enable_shared_from_this<CLICommandRouter> {
public:
    // The app's own version and build, reported by `status`.
    struct AppIdentity {
        std::optional<std::string> version;
        std::optional<std::string> build;
    };

    // `diag canperform` checks at most this many commands.
    static constexpr std::int64_t maxCanPerformTargets = 40;
    // Script requests of the diagnostics wait this long.
    static constexpr std::chrono::seconds diagnosticRequestTimeout{3};
    // What the quit path waits at most for answers to leave the socket.
    static constexpr std::chrono::seconds quitFlushLimit{1};

    // `finder` ranks the rows of `find`, away from the main thread (a
    // serial queue; `main` itself where everything runs on one thread).
    // `clock` times the ping and the burst, and gives `find` its date.
    static std::shared_ptr<CLICommandRouter> make(std::shared_ptr<PaletteEngineAPI> engine, AppPaths paths,
                                                  CLIDiagnosticsBackend diagnostics, Executor& main, Executor& finder,
                                                  const Clock& clock, AppIdentity identity = {});
    ~CLICommandRouter();
    CLICommandRouter(const CLICommandRouter&) = delete;
    CLICommandRouter& operator=(const CLICommandRouter&) = delete;

    // The server's entry point. Throws CLIError for everything it words;
    // cancellation and what it does not know pass through.
    Task<JSONValue> handle(CLIRequest request, CLIEventSink sink);
    // handle() as the server's handler, holding the router.
    CLIRequestHandler requestHandler();

    // Called on the quit path, after the answer to `quit` or `run app:quit`
    // was queued and before the engine quits: the owner hands over what
    // writes the open connections' pending output (bounded by
    // `quitFlushLimit`), so the answer is not lost when the process ends.
    void setQuitFlush(std::function<void()> flush) { quitFlush_ = std::move(flush); }

    // The option range check: usage "%@ must be between %ld and %ld.".
    static std::int64_t checked(std::int64_t value, ClosedRange<std::int64_t> range, std::string_view option);
    // 0 ... the engine's insert-slot count (0 when negative), else usage.
    std::int64_t checkedSlot(std::int64_t slot) const;
    // The frame shape, op and data-byte tests of `diag raw` without force.
    static void checkRawFrame(std::span<const std::uint8_t> bytes);
    // Throws for the first cancelled or error message among a request's
    // replies; nothing without one.
    static void throwScriptFailure(const std::vector<ScriptMessage>& messages);
    static CLIInspectResult inspectResult(std::int64_t slot, const std::vector<ScriptMessage>& messages);
    static CLICanPerformResult canPerformResult(const std::vector<Command>& commands,
                                                const std::vector<ScriptMessage>& messages);

    CLIDiagnosticsHandlers& diagnostics() { return *diagnostics_; }

private:
    // What one find ranks over: the engine's shared values, read afresh
    // on the main thread for every find. Taking them copies no catalog,
    // index or model: the engine never alters a value it handed out.
    struct FindValues {
        std::shared_ptr<const Catalog> catalog;
        std::shared_ptr<const SearchIndex> index;
        std::shared_ptr<const LearningModel> learning;
        std::shared_ptr<const ShortcutIndex> shortcuts;
        std::vector<ItemRef> favorites;
    };
    // The tables made from those values on the finder, kept there between
    // finds; defined with the finder's work.
    class FinderTables;

    CLICommandRouter(std::shared_ptr<PaletteEngineAPI> engine, AppPaths paths, CLIDiagnosticsBackend diagnostics,
                     Executor& main, Executor& finder, const Clock& clock, AppIdentity identity);

    // Rethrows `failure` as the CLIError that words it (ErrorText); a
    // CLIError unchanged.
    [[noreturn]] static void throwMapped(std::exception_ptr failure);
    // The command's work; throws at once what it refuses before starting.
    Task<JSONValue> dispatch(CLICommand command, const CLIRequest& request, CLIEventSink sink);
    template <class T>
    static T arguments(const CLIRequest& request);
    // The request's resolver over the engine's current values. It borrows
    // them: use it before the request's first suspension.
    CLIItemResolver resolver() const;

    Task<JSONValue> find(CLIFindArgs args);
    FindValues findValues() const;
    // The rows of one find, fitted to a line and encoded: the finder's work.
    static JSONValue findRows(FinderTables& tables, const FindValues& values, const RankingContext& context,
                              Date now, const std::string& text, std::size_t limit);
    Task<ContextSnapshot> context(CLIContextArgs args);
    CLIStatusReport status();
    Task<CLIGenerateResult> generate(CLIGenerateArgs args);
    void show(const CLIShowArgs& args);
    void quit(const CLIEventSink& sink);

    // Execution commands.
    Task<CLIRunResult> run(CLIRunArgs args, CLIEventSink sink);
    Task<CLIPluginResult> insertPlugin(CLIPluginInsertArgs args);
    Task<CLIPluginResult> clearSlot(CLIPluginClearArgs args);
    Task<CLIMacroRunResult> runMacro(CLIMacroRunArgs args, CLIEventSink sink);
    // Gives only a done outcome; a failed or cancelled one is thrown.
    Task<ExecutionOutcome> execute(ExecutionRequest request, std::optional<CLIEventSink> progress);
    // Runs `work` once the request's answer is queued, after flushing the
    // answers: the quit path.
    void afterAnswer(const CLIEventSink& sink, std::function<Task<void>()> work);

    // Script diagnostics.
    Task<CLIPingResult> ping();
    Task<CLIRawResult> sendRaw(CLIRawArgs args);
    Task<CLIBurstResult> burst(CLIBurstArgs args, CLIEventSink sink);
    Task<CLIInspectResult> inspect(CLIInspectArgs args);
    Task<CLICanPerformResult> canPerform(CLICanPerformArgs args);

    double millisecondsSince(BootClock::time_point start) const;

    const std::shared_ptr<PaletteEngineAPI> engine_;
    const AppPaths paths_;
    Executor& main_;
    Executor& finder_;
    const Clock& clock_;
    const AppIdentity identity_;
    std::unique_ptr<CLIDiagnosticsHandlers> diagnostics_;
    std::function<void()> quitFlush_;
    // Touched only on the finder's one thread, by the finds in turn.
    const std::shared_ptr<FinderTables> finderTables_;
};

}  // namespace vexmoor
