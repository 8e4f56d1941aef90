/*
 * Builds the engine from its dependencies and handles the results shown to the user, the fixes
 * that go with them and the learning model. Construction requires an executor and a clock,
 * replaces a missing file writer with an atomic one, and saves every user document through that
 * writer. Errors and successes share one toast id, and the fix remembered for that toast runs at
 * most once. The learning model is copy-on-write: handing it out marks it shared, and recording
 * copies it first; loads carry a generation so that only the newest one replaces the model.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/Log.hpp"

#include <stdexcept>

namespace vexmoor {
namespace {

Executor& requiredExecutor(const EngineDependencies& dependencies) {
    // Missing required dependencies fail at construction rather than at their first use.
    if (!dependencies.executor) throw std::invalid_argument("the engine needs the main thread's executor");
    return *dependencies.executor;
}

const Clock& requiredClock(const EngineDependencies& dependencies) {
    if (!dependencies.clock) throw std::invalid_argument("the engine needs a clock");
    return *dependencies.clock;
}

EngineDependencies::FileWriter defaultWriter() {
    return [](std::string_view data, const std::filesystem::path& url, std::uint16_t permissions) {
        AtomicFile::write(data, url, permissions);
    };
}

}  // namespace

std::shared_ptr<PaletteEngine> PaletteEngine::make(EngineDependencies dependencies) {
    // make gives the engine a shared_ptr owner, which weak_from_this in the timers and tasks below
    // relies on.
    return std::make_shared<PaletteEngine>(MakeKey{}, std::move(dependencies));
}

PaletteEngine::PaletteEngine(MakeKey, EngineDependencies dependencies)
    : insertSlotCount_(16),
      variant_(dependencies.variant),
      paths_(dependencies.paths),
      home_(dependencies.home),
      hotKeys_(dependencies.hotKeys),
      accessibility_(dependencies.accessibility),
      monitor_(dependencies.monitor),
      makeFileWatcher_(dependencies.makeFileWatcher),
      scheduler_(dependencies.scheduler),
      system_(dependencies.system),
      loadTemplate_(dependencies.loadTemplate),
      writeFile_(dependencies.writeFile ? dependencies.writeFile : defaultWriter()),
      listing_(dependencies.listing),
      executor_(requiredExecutor(dependencies)),
      // Without a worker of its own the engine's background work takes
      // turns on the main thread.
      worker_(dependencies.worker),
      clock_(requiredClock(dependencies)),
      // The engine keeps no reference of its own to the transport.
      link_(ScriptLink::make(std::move(dependencies.transport), dependencies.scheduler)),
      usageStore_(std::make_unique<UsageStore>(dependencies.paths)),
      // The user's documents are saved through the writer too, so that a
      // refused save can be tested.
      settingsStore_(dependencies.paths.settings(), writeFile_),
      libraryStore_(dependencies.paths.library(), writeFile_),
      macroStore_(dependencies.paths.macros(), writeFile_),
      chainStore_(dependencies.paths.chains(), writeFile_),
      engineState_(EngineStateDocument::url(dependencies.paths)),
      accumulator_(ContextSnapshot::empty()) {
    // The macros and chains join the index with the first rebuild, once the
    // catalog is on its way.
    searchIndex_ = std::make_shared<const SearchIndex>(SearchIndexFactory::make(
        Catalog::empty(), libraryStore_.document(), {}, {}, {}, Synonyms::standard(), menuMapOffer()));
}

PaletteEngine::~PaletteEngine() = default;

SearchIndexFactory::MenuMapOffer PaletteEngine::menuMapOffer() const {
    return SearchIndexFactory::menuMapOffer(system_->offersAccessibility());
}

// Wall-clock time is truncated to the resolution of DateTicks.
Date PaletteEngine::wallNow() const { return std::chrono::time_point_cast<DateTicks>(clock_.wallNow()); }

// --- Results shown to the user ------------------------------------------------

void PaletteEngine::showError(const std::string& text, const std::optional<EngineFix>& fix) {
    // Every result toast uses this id, so a new result replaces the previous one together with its
    // fix.
    const std::string id(Toast::resultID);
    if (fix)
        toastFixes_.insert_or_assign(id, *fix);
    else
        toastFixes_.erase(id);
    // Without a presenter nothing is shown, yet the fix is still stored.
    if (auto presenter = presenter_.lock())
        presenter->show(Toast{.id = id,
                              .kind = Toast::Kind::error,
                              .text = text,
                              .actionTitle = fix ? std::optional(fix->title()) : std::nullopt});
}

void PaletteEngine::showSuccess(const std::string& text) {
    // With success toasts off the fix of an earlier error stays too.
    if (!settings().toasts.success) return;
    const std::string id(Toast::resultID);
    toastFixes_.erase(id);
    if (auto presenter = presenter_.lock())
        presenter->show(Toast{.id = id, .kind = Toast::Kind::success, .text = text, .actionTitle = std::nullopt});
}

// The first matching kind wins; anything unrecognised is logged and described in general terms
// without a fix.
EngineMessage PaletteEngine::message(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const PaletteError*>(&error))
        return EngineMessages::describe(failure->code());
    if (const auto* failure = dynamic_cast<const PlanFailure*>(&error))
        return EngineMessage{.text = failure->text(), .fix = failure->fix()};
    if (const auto* engineError = dynamic_cast<const EngineError*>(&error))
        return EngineMessage{.text = engineError->errorDescription(), .fix = engineError->fix()};
    return EngineMessage{.text = ErrorText::logged(error, Log("engine")), .fix = std::nullopt};
}

namespace {

// Only a weak reference is held across the await, and the strong one is dropped before it, so the
// engine can go away while the manager opens. Cancellation propagates; any other failure is shown
// only if the engine still exists.
Task<void> openManagerReportingFailure(std::weak_ptr<PaletteEngine> weak) {
    std::optional<EngineMessage> failure;
    try {
        auto self = weak.lock();
        if (!self) co_return;
        auto opening = self->openMIDIRemoteManager();
        self.reset();
        co_await std::move(opening);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        failure = PaletteEngine::message(error);
    }
    if (!failure) co_return;
    if (auto self = weak.lock()) self->showError(failure->text, failure->fix);
}

}  // namespace

void PaletteEngine::perform(const EngineFix& fix) {
    switch (fix.kind) {
        case EngineFix::Kind::openSettings:
            if (hooks_.openSettings) hooks_.openSettings(fix.tab);
            return;
        case EngineFix::Kind::openMIDIRemoteManager:
            track(openManagerReportingFailure(weak_from_this()));
            return;
        case EngineFix::Kind::installScript:
            if (hooks_.openOnboarding) hooks_.openOnboarding();
            return;
        case EngineFix::Kind::grantAccessibility:
            // After requesting trust, the engine checks it again and refreshes its status so that
            // the result of the request shows at once.
            system_->requestAccessibilityTrust();
            checkAccessibility();
            updateStatus();
            return;
        case EngineFix::Kind::allowDocuments:
            system_->openURL(std::string(EngineFix::filesAndFoldersAddress));
            return;
    }
}

void PaletteEngine::performToastAction(std::string_view id) {
    const auto found = toastFixes_.find(id);
    if (found == toastFixes_.end()) return;
    // The fix is copied and erased before it runs, so it runs once even when perform shows a new
    // toast under the same id.
    const EngineFix fix = found->second;
    toastFixes_.erase(found);
    if (auto presenter = presenter_.lock()) presenter->dismissToast(id);
    perform(fix);
}

Task<void> PaletteEngine::loadLearningHolding(std::weak_ptr<PaletteEngine> weak, SharedTask<LearningModel> loading,
                                              std::int64_t generation) {
    LearningModel model = co_await loading;
    auto self = weak.lock();
    // A superseded load is dropped.
    if (!self || self->learningGeneration_ != generation) co_return;
    self->replaceLearning(std::move(model));
    self->notify(EngineChange::learning());
}

std::shared_ptr<const LearningModel> PaletteEngine::sharedLearning() const {
    isLearningShared_ = true;
    return learning_;
}

LearningModel& PaletteEngine::learningToRecord() {
    // A run copies the model only when someone may hold it: the palette and
    // the control socket share it rather than copy it after every run.
    if (isLearningShared_) {
        // While the palette holds the old model, recording into it writes to a fresh copy, and the
        // holder keeps the unchanged version.
        learning_ = std::make_shared<LearningModel>(*learning_);
        isLearningShared_ = false;
    }
    return *learning_;
}

void PaletteEngine::replaceLearning(LearningModel model) {
    learning_ = std::make_shared<LearningModel>(std::move(model));
    isLearningShared_ = false;
}

void PaletteEngine::loadLearning() {
    // Raising the generation first supersedes any load still in flight.
    const std::int64_t generation = ++learningGeneration_;
    learningLoad_ = track(loadLearningHolding(weak_from_this(), usageStore_->load(), generation));
}

void PaletteEngine::scheduleSnapshotSave() {
    // Each call restarts the delay, so a burst of calls leads to one save.
    if (snapshotTimer_) snapshotTimer_->cancel();
    snapshotTimer_ = scheduler_->schedule(snapshotSaveDelay, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) return;
        self->snapshotTimer_.reset();
        // The model saved is the one current when the timer fires, not the one present when it was
        // scheduled.
        self->usageStore_->saveSnapshot(*self->learning_);
    });
}

}  // namespace vexmoor
