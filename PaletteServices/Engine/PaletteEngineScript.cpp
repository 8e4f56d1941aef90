/*
 * Writes the generated command script in the background, one writer at a time. A writer takes a
 * turn from the write slot and waits until it is granted. It then rechecks the engine state,
 * copies everything the write needs into a job and runs that job on the worker, and a guard hands
 * the slot on when the writer leaves. The entry points differ in whether they wait for a catalog
 * load, reload the catalog first, require an installed script, or write only when the script is
 * outdated. The engine is held only weakly across waits, so each step after a suspension locks it
 * again and ends quietly if it is gone.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Script/ScriptGenerator.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/Engine/PermissionDenied.hpp"
#include "PaletteServices/System/RunOn.hpp"

namespace vexmoor {
namespace {

// Holds the write slot for one writer and hands it on however the writer
// leaves.
class HeldScriptWrite {
public:
    explicit HeldScriptWrite(std::weak_ptr<PaletteEngine> engine) : engine_(std::move(engine)) {}
    HeldScriptWrite(const HeldScriptWrite&) = delete;
    HeldScriptWrite& operator=(const HeldScriptWrite&) = delete;
    // Releasing through a weak reference means a guard that outlives the engine does nothing; with
    // the engine alive, the next waiter is granted or the slot is freed.
    ~HeldScriptWrite() {
        if (auto engine = engine_.lock()) engine->releaseScriptWrite();
    }

private:
    std::weak_ptr<PaletteEngine> engine_;
};

// What the background write needs, copied before it starts.
struct ScriptJob {
    Catalog catalog;
    // Command IDs the library hides, computed from this copied catalog rather than the live one.
    std::unordered_set<std::int64_t> hidden;
    // Hot command IDs taken from the learning model at copy time.
    std::vector<std::int64_t> hot;
    bool slotViewers = false;
    AppVariant variant = AppVariant::development;
    CommandManifest manifest;
    std::filesystem::path url;
    // The loader and writer are copied from the engine so the worker never reaches back into it.
    EngineDependencies::TemplateLoader loadTemplate;
    EngineDependencies::FileWriter writeFile;
    AppPaths paths;

    struct Written {
        ScriptGenerator::Script script;
        // The manifest not written: a part that failed beside the script.
        std::optional<std::string> manifestFailure;
    };

    // Runs on the worker: the template is loaded, the script generated and the manifest ensured,
    // and only then is the script written with mode 0644. A manifest failure that ensure reports
    // comes back beside the script instead of stopping the write, while a throw from the loader,
    // generator or writer reaches the awaiting writer.
    Written run() const {
        const std::string templateText = loadTemplate();
        auto script = ScriptGenerator::generate(templateText, catalog.commands, hidden, hot, manifest.hash, variant,
                                                ScriptGenerator::Options{.slotViewers = slotViewers});
        auto manifestFailure = CatalogPipeline::ensure(manifest, paths);
        writeFile(script.text, url, 0644);
        return {std::move(script), std::move(manifestFailure)};
    }
};

}  // namespace

// --- The write slot --------------------------------------------------------------

PaletteEngine::ScriptWriteTurn PaletteEngine::acquireScriptWrite() {
    // granted is shared with the queued copy, so releaseScriptWrite can tell the waiting writer
    // whether the slot was handed to it.
    ScriptWriteTurn turn{.source = {}, .granted = std::make_shared<bool>(false)};
    // With the slot free the turn is granted at once; otherwise it queues behind earlier waiters
    // in arrival order.
    if (!isWritingScript_) {
        isWritingScript_ = true;
        *turn.granted = true;
        turn.source.setValue();
    } else {
        scriptWriteWaiters_.push_back(turn);
    }
    return turn;
}

void PaletteEngine::releaseScriptWrite() {
    while (!scriptWriteWaiters_.empty()) {
        ScriptWriteTurn next = std::move(scriptWriteWaiters_.front());
        scriptWriteWaiters_.pop_front();
        *next.granted = true;
        // When setValue succeeds the slot passes to this waiter; when it does not, the loop tries
        // the next one, and with nobody left the slot is freed.
        if (next.source.setValue()) return;
        // A waiter that gave up passes its turn on.
        *next.granted = false;
    }
    // Reached only when no waiter took the slot, so isWritingScript_ stays true across every
    // handoff.
    isWritingScript_ = false;
}

// --- Outdated --------------------------------------------------------------------

CommandIdMap PaletteEngine::visibleCommands() const {
    return GeneratedScript::visibleCommands(*catalog_, GeneratedScript::hiddenCommandIDs(*catalog_, library()));
}

bool PaletteEngine::isScriptOutdated() const {
    // Judged against the last script this engine recorded as installed, the currently visible
    // commands and the slotViewers setting.
    return GeneratedScript::isOutdated(installedScript_, visibleCommands(), settings().script.slotViewers);
}

// --- Writing ---------------------------------------------------------------------

Task<PaletteEngine::FailedParts> PaletteEngine::writeScript(bool userInitiated, bool onlyIfOutdated) {
    // The coroutine takes a weak reference instead of this, so a write in flight does not keep the
    // engine alive.
    return writeScriptHolding(weak_from_this(), userInitiated, onlyIfOutdated);
}

Task<PaletteEngine::FailedParts> PaletteEngine::writeScriptHolding(std::weak_ptr<PaletteEngine> weak,
                                                                   bool userInitiated, bool onlyIfOutdated) {
    // The engine is locked only while taking the turn and is released before the wait.
    std::optional<ScriptWriteTurn> turn;
    {
        auto self = weak.lock();
        if (!self) co_return FailedParts{};
        turn = self->acquireScriptWrite();
    }
    try {
        co_await turn->source.task();
    } catch (const TaskCancelled&) {
        // A writer cancelled while waiting gives up its place, or the slot
        // it was handed meanwhile.
        turn->source.task().cancel();
        // A cancelled writer cancels its own turn so a later release skips it; if release had
        // already granted it the slot, it must release the slot itself, or every later writer
        // would wait forever.
        if (*turn->granted)
            if (auto self = weak.lock()) self->releaseScriptWrite();
        throw;
    }
    // From here on, every exit, returned or thrown, passes the slot on through the guard's
    // destructor.
    HeldScriptWrite held(weak);

    ScriptJob job;
    std::string fingerprint;
    std::string hash;
    bool slotViewers = false;
    // Loops only while a learning load is in flight; each pass relocks the engine and repeats all
    // checks.
    for (;;) {
        auto self = weak.lock();
        if (!self) co_return FailedParts{};
        // Only a user-initiated write may install the first script; the others fail until one is
        // installed.
        if (!userInitiated && !self->engineState_.document().scriptInstalled)
            throw EngineError::scriptNotInstalledYet();
        // An empty or untargeted catalog is refused, with a separate error when the stored status
        // says the catalog is missing.
        if (!self->catalogTarget_ || self->catalog_->commands.empty()) {
            if (self->storedStatus_.catalog.state.kind == CatalogStatus::State::Kind::missing)
                throw PaletteError(PaletteErrorCode::catalogMissing);
            throw EngineError::noCatalog();
        }
        if (onlyIfOutdated && !self->isScriptOutdated()) co_return FailedParts{};
        // The hot commands come from the loaded model. The catalog or its
        // target may change while waiting, so everything above is asked
        // again before anything is read for the script.
        if (self->learningLoad_ && !self->learningLoad_->isDone()) {
            auto waiting = *self->learningLoad_;
            // The engine is released before suspending, so the wait does not pin it.
            self.reset();
            co_await waiting;
            continue;
        }
        const CatalogTarget& target = *self->catalogTarget_;
        // Copies, not references: the worker runs after this scope, when the engine may have
        // changed or gone.
        job.catalog = *self->catalog_;
        job.hidden = GeneratedScript::hiddenCommandIDs(job.catalog, self->library());
        job.hot = GeneratedScript::hotCommandIDs(*self->learning_, self->commandsByKey_);
        job.slotViewers = self->settings().script.slotViewers;
        job.variant = self->variant_;
        job.manifest = GeneratedScript::manifest(GeneratedScript::visibleCommands(job.catalog, job.hidden), target,
                                                 self->wallNow());
        job.url = scriptDirectory(target.product, self->home_, self->variant_) / std::string(scriptFileName(self->variant_));
        job.loadTemplate = self->loadTemplate_;
        job.writeFile = self->writeFile_;
        job.paths = self->paths_;
        // Kept outside the job because the job is moved into the worker, and these are needed
        // afterwards for the installed record and the log.
        fingerprint = job.catalog.fingerprint;
        hash = job.manifest.hash;
        slotViewers = job.slotViewers;
        break;
    }

    std::exception_ptr failure;
    ScriptJob::Written written;
    {
        std::optional<SharedTask<ScriptJob::Written>> writing;
        {
            auto self = weak.lock();
            if (!self) co_return FailedParts{};
            writing = runOn(self->worker(), [job = std::move(job)] { return job.run(); });
        }
        try {
            written = co_await *writing;
        } catch (const TaskCancelled&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
    }

    auto self = weak.lock();
    if (!self) co_return FailedParts{};
    if (failure) {
        // A permission denial marks Documents access as denied and becomes a palette error.
        // Generation failures are logged and rewrapped, and any other failure escapes the inner
        // try and is rethrown as it was.
        if (isPermissionDenied(failure)) {
            self->storedStatus_.documents = DocumentsAccess::denied;
            self->updateStatus();
            throw PaletteError(PaletteErrorCode::documentsDenied);
        }
        try {
            std::rethrow_exception(failure);
        } catch (const ScriptGenerator::Failure& generation) {
            self->logger_.error("script not generated: " + generation.description());
            throw EngineError::scriptGeneration(ErrorText::describe(generation));
        }
    }

    FailedParts failed;
    // A manifest failure does not fail the write; it is reported among the failed parts.
    if (written.manifestFailure) failed.push_back(std::move(*written.manifestFailure));
    auto& state = self->engineState_.document();
    // The first successful write records that a script is installed; if that save fails, the
    // failure is reported while the in-memory flag stays set.
    if (!state.scriptInstalled) {
        state.scriptInstalled = true;
        try {
            self->engineState_.save();
        } catch (const std::exception& error) {
            self->logger_.error(std::string("engine state not saved: ") + error.what());
            failed.push_back(ErrorText::describe(error));
        }
    }
    // The record uses the hash and slotViewers captured at copy time, so a change made during the
    // write leaves the script outdated.
    self->installedScript_ = InstalledScript{.hash = hash,
                                             .hotHash = written.script.hotFingerprint,
                                             .scriptRev = GeneratedScript::manifestScriptRev,
                                             .slotViewers = slotViewers};
    // Records whether any monitored instance was running when the script was written.
    self->installedWhileRunning_ = !self->monitor_->instances().empty();
    // A successful write shows Documents access works, clearing an earlier denial.
    self->storedStatus_.documents = DocumentsAccess::granted;
    self->updateStatus();
    self->logger_.info("script " + hash + " installed for catalog " + fingerprint);
    co_return failed;
}

// --- Entry points ----------------------------------------------------------------

Task<PaletteEngine::FailedParts> PaletteEngine::installScript() {
    // Waits for a catalog load already running, then writes as user-initiated, so it may install
    // the first script and writes even when the script is current.
    auto install = [](std::weak_ptr<PaletteEngine> weak) -> Task<FailedParts> {
        std::optional<SharedTask<void>> loading;
        if (auto self = weak.lock()) loading = self->catalogLoad_;
        if (loading) co_await *loading;
        co_return co_await writeScriptHolding(weak, true, false);
    };
    return install(weak_from_this());
}

// Like installScript but not user-initiated, so it fails until a script is installed; it too
// writes even when the script is current.
Task<PaletteEngine::FailedParts> PaletteEngine::optimizeHotCommands() {
    auto optimize = [](std::weak_ptr<PaletteEngine> weak) -> Task<FailedParts> {
        std::optional<SharedTask<void>> loading;
        if (auto self = weak.lock()) loading = self->catalogLoad_;
        if (loading) co_await *loading;
        co_return co_await writeScriptHolding(weak, false, false);
    };
    return optimize(weak_from_this());
}

Task<PaletteEngine::FailedParts> PaletteEngine::regenerate(bool install) {
    auto regenerating = [](std::weak_ptr<PaletteEngine> weak, bool install) -> Task<FailedParts> {
        std::optional<SharedTask<void>> loading;
        {
            auto self = weak.lock();
            if (!self) co_return FailedParts{};
            // Checked before the reload, so a regenerate that would install fails before any
            // catalog work.
            if (install && !self->engineState_.document().scriptInstalled) throw EngineError::scriptNotInstalledYet();
            loading = self->catalogLoad_;
        }
        if (loading) co_await *loading;
        // Filled when the load is over, superseded or not: what it failed
        // to write stays unwritten either way.
        const auto failed = std::make_shared<FailedParts>();
        {
            auto self = weak.lock();
            if (!self) co_return FailedParts{};
            loading = self->reloadCatalog(true, failed);
        }
        co_await *loading;
        {
            auto self = weak.lock();
            if (!self) co_return FailedParts{};
            const auto& state = self->storedStatus_.catalog.state;
            // A load still in progress counts as success here; missing and failed catalogs end the
            // regenerate with an error, so no script is written from them.
            switch (state.kind) {
                case CatalogStatus::State::Kind::loading:
                case CatalogStatus::State::Kind::ok:
                    if (!install) co_return CatalogPipeline::distinct(std::move(*failed));
                    break;
                case CatalogStatus::State::Kind::missing:
                    throw PaletteError(PaletteErrorCode::catalogMissing);
                case CatalogStatus::State::Kind::failed:
                    throw EngineError::scriptGeneration(state.failureMessage);
            }
        }
        auto written = co_await writeScriptHolding(weak, false, false);
        // Reload and write failures are merged and then passed through CatalogPipeline::distinct
        // before returning.
        failed->insert(failed->end(), std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
        co_return CatalogPipeline::distinct(std::move(*failed));
    };
    return regenerating(weak_from_this(), install);
}

void PaletteEngine::regenerateInBackgroundIfNeeded() {
    // Only a started engine with an installed script, an ok catalog with commands and an outdated
    // script starts a rewrite. The writer checks outdatedness again after its wait, since another
    // writer may have brought the script up to date meanwhile.
    if (!isStarted_ || !engineState_.document().scriptInstalled ||
        storedStatus_.catalog.state.kind != CatalogStatus::State::Kind::ok || catalog_->commands.empty() ||
        !isScriptOutdated())
        return;
    // Failures other than cancellation are logged and swallowed, so the tracked task ends without
    // an exception.
    auto rewrite = [](std::weak_ptr<PaletteEngine> weak) -> Task<void> {
        try {
            co_await writeScriptHolding(weak, false, true);
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& error) {
            if (auto self = weak.lock())
                self->logger_.error(std::string("background script install failed: ") + error.what());
        }
    };
    track(rewrite(weak_from_this()));
}

}  // namespace vexmoor
