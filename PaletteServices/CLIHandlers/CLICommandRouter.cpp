#include "PaletteServices/CLIHandlers/CLICommandRouter.hpp"

#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/Learning/ColdStart.hpp"
#include "PaletteCore/Ranking/ContextRules.hpp"
#include "PaletteCore/Search/RankingContext.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/CLIHandlers/CLIFinder.hpp"
#include "PaletteServices/Diagnostics/CLIErrorText.hpp"
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/RunOn.hpp"

namespace vexmoor {
namespace {

// The engine's values for the span of one synchronous step: the resolver
// and the ranker want shared ownership, the engine lends references that
// hold until it next changes, which it cannot do before the caller's next
// suspension.
template <class T>
std::shared_ptr<const T> borrowed(const T& value) {
    return std::shared_ptr<const T>(std::shared_ptr<const T>(), &value);
}

template <class T>
JSONValue encoded(const T& record) {
    return JSONValue::encoding(record);
}

Task<JSONValue> ready(JSONValue value) { co_return value; }

// Every awaited task is a named local first: g++ 12 destroys a temporary
// of a co_await expression twice when the awaited task throws.
template <class T>
Task<JSONValue> encodedResult(Task<T> work) {
    const T result = co_await std::move(work);
    co_return JSONValue::encoding(result);
}

// Refuses to open the palette before the app has made its windows.
void requireApp(const PaletteEngineAPI& engine) {
    if (!engine.paletteRequestHandler())
        throw CLIError(CLIErrorCode::internalError, L("The palette is not ready yet."));
}

// The word as sent, up to its first 64 characters (at most 256 bytes, cut
// between characters) and "…" when it goes on: a client may send any length.
CLIError unknownCommand(std::string_view word) {
    constexpr std::size_t maxCharacters = 64;
    constexpr std::size_t maxBytes = 256;
    std::size_t end = 0;
    std::size_t count = 0;
    unicode::GraphemeCursor cursor(word);
    unicode::Grapheme character;
    while (cursor.next(character)) {
        const std::size_t next = character.byteOffset + character.text.size();
        if (count == maxCharacters || next > maxBytes) break;
        end = next;
        ++count;
    }
    std::string quoted(word.substr(0, end));
    if (end < word.size()) quoted += "\u2026";
    return CLIError(CLIErrorCode::unknownCommand, L("Unknown command \u201C%@\u201D.", quoted));
}

}  // namespace

// The finder's tables over the values of the finds so far: the catalog's
// commands by key and the rankers' cache. A find over other values makes
// again only what depends on a value that changed, and a new learning model
// over the same index takes over what comes from the index alone, so that
// the find after a run does not rebuild the index's tables.
class CLICommandRouter::FinderTables {
public:
    void update(const FindValues& values) {
        if (catalog_ != values.catalog) {
            commands_ = CLIFinder::commandsByKey(*values.catalog);
            catalog_ = values.catalog;  // kept: the map points into it
        }
        if (!ranking_ || !ranking_->isOver(values.index, values.learning))
            ranking_ = RankerCache::madeFrom(ranking_.get(), values.index, values.learning);
    }

    const CLIFinder::CommandMap& commands() const { return commands_; }
    RankerCache& ranking() { return *ranking_; }

private:
    std::shared_ptr<const Catalog> catalog_;
    CLIFinder::CommandMap commands_;
    std::shared_ptr<RankerCache> ranking_;
};

std::shared_ptr<CLICommandRouter> CLICommandRouter::make(std::shared_ptr<PaletteEngineAPI> engine, AppPaths paths,
                                                         CLIDiagnosticsBackend diagnostics, Executor& main,
                                                         Executor& finder, const Clock& clock, AppIdentity identity) {
    return std::shared_ptr<CLICommandRouter>(new CLICommandRouter(
        std::move(engine), std::move(paths), std::move(diagnostics), main, finder, clock, std::move(identity)));
}

CLICommandRouter::CLICommandRouter(std::shared_ptr<PaletteEngineAPI> engine, AppPaths paths,
                                   CLIDiagnosticsBackend diagnostics, Executor& main, Executor& finder,
                                   const Clock& clock, AppIdentity identity)
    : engine_(std::move(engine)),
      paths_(std::move(paths)),
      main_(main),
      finder_(finder),
      clock_(clock),
      identity_(std::move(identity)),
      diagnostics_(std::make_unique<CLIDiagnosticsHandlers>(engine_, paths_, std::move(diagnostics), main, clock)),
      finderTables_(std::make_shared<FinderTables>()) {}

CLICommandRouter::~CLICommandRouter() = default;

CLIRequestHandler CLICommandRouter::requestHandler() {
    return [self = shared_from_this()](CLIRequest request, CLIEventSink sink) {
        return self->handle(std::move(request), std::move(sink));
    };
}

Task<JSONValue> CLICommandRouter::handle(CLIRequest request, CLIEventSink sink) {
    const auto command = fromString<CLICommand>(request.cmd);
    if (!command) throw unknownCommand(request.cmd);
    // Mapped outside the coroutine's catch block: g++ 12 frees an exception
    // twice when a coroutine picks it apart by type there.
    std::exception_ptr failure;
    try {
        auto dispatching = dispatch(*command, request, std::move(sink));
        co_return co_await std::move(dispatching);
    } catch (...) {
        failure = std::current_exception();
    }
    throwMapped(failure);
}

void CLICommandRouter::throwMapped(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CLIError&) {
        throw;
    } catch (const std::exception& error) {
        // The tool shows the sentence; the log keeps the error's own form.
        if (!dynamic_cast<const PaletteError*>(&error) && !dynamic_cast<const TaskCancelled*>(&error))
            Log("socket").error(std::string("request failed: ") + error.what());
        throw ErrorText::cliError(error);
    }
}

Task<JSONValue> CLICommandRouter::dispatch(CLICommand command, const CLIRequest& request, CLIEventSink sink) {
    // Where the desktop has no Accessibility at all, neither starting Cubase
    // nor other arguments could make these run: that is said first.
    if (needsAccessibility(command) && engine_->status().accessibility == AccessibilityStatus::unsupported)
        throw CLIErrorText::error(DiagnosticError::notTrusted());
    switch (command) {
        case CLICommand::find:
            // Answered in its place among the connection's requests, as
            // when it ranked on the main thread.
            sink.keepOrder();
            return find(arguments<CLIFindArgs>(request));
        case CLICommand::run:
            return encodedResult(run(arguments<CLIRunArgs>(request), std::move(sink)));
        case CLICommand::pluginInsert:
            return encodedResult(insertPlugin(arguments<CLIPluginInsertArgs>(request)));
        case CLICommand::pluginClear:
            return encodedResult(clearSlot(arguments<CLIPluginClearArgs>(request)));
        case CLICommand::macroRun:
            return encodedResult(runMacro(arguments<CLIMacroRunArgs>(request), std::move(sink)));
        case CLICommand::ctx:
            return encodedResult(context(arguments<CLIContextArgs>(request)));
        case CLICommand::status:
            return ready(encoded(status()));
        case CLICommand::generate:
            return encodedResult(generate(arguments<CLIGenerateArgs>(request)));
        case CLICommand::settings:
            engine_->perform(AppAction::openSettings);
            return ready(JSONValue());
        case CLICommand::show:
            show(arguments<CLIShowArgs>(request));
            return ready(JSONValue());
        case CLICommand::quit:
            quit(sink);
            return ready(JSONValue());
        case CLICommand::diagPing:
            return encodedResult(ping());
        case CLICommand::diagLag:
            return encodedResult(diagnostics_->measureLag(arguments<CLILagArgs>(request), std::move(sink)));
        case CLICommand::diagSelection:
            return encodedResult(diagnostics_->selection());
        case CLICommand::diagSnap:
            return encodedResult(diagnostics_->snapshot(arguments<CLISnapArgs>(request)));
        case CLICommand::diagDiff:
            return ready(encoded(diagnostics_->diff(arguments<CLIDiffArgs>(request))));
        case CLICommand::diagAX:
            return encodedResult(diagnostics_->accessibilityReport());
        case CLICommand::diagRaw:
            return encodedResult(sendRaw(arguments<CLIRawArgs>(request)));
        case CLICommand::diagBurst:
            return encodedResult(burst(arguments<CLIBurstArgs>(request), std::move(sink)));
        case CLICommand::diagMenuMap:
            return encodedResult(diagnostics_->buildMenuMap());
        case CLICommand::diagStats:
            return ready(encoded(CLIStatsResult::from(engine_->stats())));
        case CLICommand::diagInspect:
            return encodedResult(inspect(arguments<CLIInspectArgs>(request)));
        case CLICommand::diagCanPerform:
            return encodedResult(canPerform(arguments<CLICanPerformArgs>(request)));
    }
    throw unknownCommand(request.cmd);
}

template <class T>
T CLICommandRouter::arguments(const CLIRequest& request) {
    try {
        return request.decodeArgs<T>();
    } catch (const std::exception&) {
        // The decoder's own text names JSON internals, not the tool's options.
        throw CLIError(CLIErrorCode::usage, L("Invalid arguments for %@.", request.cmd));
    }
}

std::int64_t CLICommandRouter::checked(std::int64_t value, ClosedRange<std::int64_t> range, std::string_view option) {
    if (range.contains(value)) return value;
    throw CLIError(CLIErrorCode::usage,
                   L("%@ must be between %ld and %ld.", std::string(option), range.lower, range.upper));
}

std::int64_t CLICommandRouter::checkedSlot(std::int64_t slot) const {
    const std::int64_t count = std::max<std::int64_t>(engine_->insertSlotCount(), 0);
    if (slot >= 0 && slot <= count) return slot;
    throw CLIError(CLIErrorCode::usage, L("The slot must be between %ld and %ld.", std::int64_t{0}, count));
}

CLIItemResolver CLICommandRouter::resolver() const {
    const Library& library = engine_->library();
    return CLIItemResolver{
        .catalog = borrowed(engine_->catalog()),
        .index = borrowed(engine_->searchIndex()),
        .macros = engine_->macros(),
        .rankingContext = RankingContext::from(engine_->context()),
        .learning = borrowed(engine_->learning()),
        .favorites = library.favorites,
        .now = std::chrono::time_point_cast<DateTicks>(clock_.wallNow()),
    };
}

Task<JSONValue> CLICommandRouter::find(CLIFindArgs args) {
    const auto limit = checked(args.limit.value_or(CLIFindArgs::defaultLimit), CLIFindArgs::limitRange, "--limit");
    // A find ranks every item and encodes a line of rows: tens of
    // milliseconds that the palette and other clients must not wait for.
    // The tables over values that changed since the last find (after a
    // run, the learning model's) are made there too.
    auto ranking = runOn(finder_, [tables = finderTables_, values = findValues(),
                                   context = RankingContext::from(engine_->context()),
                                   now = std::chrono::time_point_cast<DateTicks>(clock_.wallNow()),
                                   text = std::move(args.text), limit] {
        return findRows(*tables, values, context, now, text, static_cast<std::size_t>(limit));
    });
    co_return co_await ranking;
}

CLICommandRouter::FindValues CLICommandRouter::findValues() const {
    return FindValues{
        .catalog = engine_->sharedCatalog(),
        .index = engine_->sharedSearchIndex(),
        .learning = engine_->sharedLearning(),
        .shortcuts = engine_->sharedShortcutIndex(),
        .favorites = engine_->library().favorites,
    };
}

JSONValue CLICommandRouter::findRows(FinderTables& tables, const FindValues& values, const RankingContext& context,
                                     Date now, const std::string& text, std::size_t limit) {
    tables.update(values);
    const Ranker ranker(tables.ranking(), context, values.favorites, Availability::unknown(), now,
                        ContextRules::standard(), StaticPriors::standard(), ColdStartTable::standard());
    const CLIFindResult result{
        .items = CLIFinder::find(text, limit, ranker, *values.shortcuts, tables.commands()),
        .offline = false,
    };
    return JSONValue::encoding(result.fittingOneLine());
}

Task<ContextSnapshot> CLICommandRouter::context(CLIContextArgs args) {
    if (args.slots.value_or(false)) {
        auto refreshing = engine_->refreshSlots();
        co_await std::move(refreshing);
    }
    co_return engine_->readContext();
}

CLIStatusReport CLICommandRouter::status() {
    return CLIStatusReport::from(engine_->status(), identity_.version, identity_.build);
}

Task<CLIGenerateResult> CLICommandRouter::generate(CLIGenerateArgs args) {
    const bool install = args.install.value_or(false);
    auto regenerating = engine_->regenerate(install);
    auto failed = co_await std::move(regenerating);
    const EngineStatus& status = engine_->status();
    co_return CLIGenerateResult{
        .commands = status.catalog.commandCount,
        .plugins = status.catalog.pluginCount,
        .fingerprint = status.catalog.fingerprint,
        .installed = install && status.script.isInstalled,
        .needsReload = status.script.needsReload,
        .failures = failed.empty() ? std::nullopt : std::optional(std::move(failed)),
    };
}

void CLICommandRouter::show(const CLIShowArgs& args) {
    requireApp(*engine_);
    engine_->paletteRequestHandler()(PaletteRequest::open(args.text.value_or("")));
}

void CLICommandRouter::quit(const CLIEventSink& sink) {
    afterAnswer(sink, [engine = engine_]() -> Task<void> {
        engine->quit();
        co_return;
    });
}

void CLICommandRouter::afterAnswer(const CLIEventSink& sink, std::function<Task<void>()> work) {
    // Not on a turn of its own: the loop may run the quit before the turn
    // that queues the answer, and the app ends without it.
    sink.afterAnswer([weak = weak_from_this(), work = std::move(work)] {
        const auto self = weak.lock();
        if (!self) return;
        if (self->quitFlush_) self->quitFlush_();
        // The frame keeps the work: a capturing coroutine lambda needs its
        // closure for as long as it runs.
        auto keeping = [](std::function<Task<void>()> work) -> Task<void> {
            auto working = work();
            co_await std::move(working);
        };
        spawn(self->main_, keeping(work));
    });
}

double CLICommandRouter::millisecondsSince(BootClock::time_point start) const {
    return std::chrono::duration<double, std::milli>(clock_.monotonicNow() - start).count();
}

}  // namespace vexmoor
