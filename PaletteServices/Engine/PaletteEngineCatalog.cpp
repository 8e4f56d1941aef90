/*
 * Keeps the engine's command and plugin catalog in step with the running host.
 * resolveCatalogTarget picks the installation to read. loadCatalogHolding runs the parse on the
 * worker from copies and gives the result to apply, which replaces the catalog, refills the lookup
 * maps and starts an index rebuild. Generation counters on loads and on index builds let only the
 * latest work started take effect. command and plugin read the maps that apply fills.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Async/TaskCancelled.hpp"
#include "PaletteCore/Search/SearchIndexError.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "PaletteServices/System/RunOn.hpp"

namespace vexmoor {

// Order of preference: the frontmost instance, then the first running one, then the last target
// used, then whatever discover finds on disk. The result is nullopt only when discover finds
// nothing.
std::optional<CatalogTarget> PaletteEngine::resolveCatalogTarget() const {
    auto instance = monitor_->frontmostInstance();
    if (!instance && !monitor_->instances().empty()) instance = monitor_->instances().front();
    if (instance)
        return CatalogTarget{
            .product = instance->product(),
            .majorVersion = instance->majorVersion(),
            .version = instance->version(),
            .preferencesDirectory = instance->installation.preferencesDirectory(home_),
            .architecture = instance->architecture,
        };
    // The catalog stays on the last Cubase read after it quits.
    if (catalogTarget_) return catalogTarget_;
    return CatalogTarget::discover(paths_, home_, *listing_);
}

Task<std::optional<CatalogBuild>> PaletteEngine::loadCatalog(bool forceParse) {
    return loadCatalogHolding(weak_from_this(), forceParse);
}

// The engine is locked in two short sections around the worker await. If it is gone at the start
// the result is nullopt. If it is gone after the parse, the build is still returned but not
// applied.
Task<std::optional<CatalogBuild>> PaletteEngine::loadCatalogHolding(std::weak_ptr<PaletteEngine> weak,
                                                                    bool forceParse) {
    std::optional<SharedTask<CatalogBuild>> running;
    CatalogTarget target;
    std::int64_t generation = 0;
    bool checksInstalledScript = false;
    {
        auto self = weak.lock();
        if (!self) co_return std::nullopt;
        auto resolved = self->resolveCatalogTarget();
        if (!resolved) {
            // The catalog in hand stays.
            self->storedStatus_.catalog.state = CatalogStatus::State::missing();
            self->updateStatus();
            co_return std::nullopt;
        }
        target = *resolved;
        // The target is recorded before the parse starts. A later load for another target
        // therefore makes this load's catalogTarget_ comparison fail when it finishes.
        self->catalogTarget_ = target;
        self->reloadMenuMapIfNeeded();
        // Example: loads started as generations 5 and 6. If 6 ends first it is applied, and when 5
        // arrives it sees catalogGeneration_ == 6 and is dropped.
        generation = ++self->catalogGeneration_;
        std::optional<Catalog> fallback;
        // A non-empty current catalog is offered to the pipeline as a fallback; an empty one
        // counts as none.
        if (!self->catalog_->commands.empty()) fallback = *self->catalog_;
        std::optional<std::filesystem::path> script;
        if (self->engineState_.document().scriptInstalled)
            script = scriptDirectory(target.product, self->home_, self->variant_) / scriptFileName(self->variant_);
        // Remembered so that apply overwrites installedScript_ only when this build looked for an
        // installed script.
        checksInstalledScript = script.has_value();
        // The pipeline works on copies of everything it reads.
        running = runOn(self->worker(), [target, paths = self->paths_, listing = self->listing_,
                                         fallback = std::move(fallback), forceParse, script = std::move(script),
                                         now = self->wallNow()] {
            return CatalogPipeline::load(target, paths, *listing, fallback, forceParse, script, now);
        });
    }
    // Awaited with no lock held, so the engine may be gone by the time the parse ends.
    CatalogBuild build = co_await *running;
    std::optional<SharedTask<std::optional<LearningModel>>> movingUsage;
    {
        auto self = weak.lock();
        if (!self) co_return build;
        // The user's data follows renamed macros whether or not this build is
        // taken over.
        if (!build.renames.empty()) movingUsage = self->applyMacroRenames(build.renames, build.failures);
        // Only the latest load started is taken over, whichever ends first.
        if (generation == self->catalogGeneration_ && self->catalogTarget_ == target)
            self->apply(build, target, checksInstalledScript);
    }
    // Awaited for its failure only: the learning takes the moved model over.
    if (movingUsage) {
        // Awaited after apply has run, so a failing move never holds the catalog back. Its error
        // is only appended to the failures returned to the caller.
        try {
            co_await *movingUsage;
        } catch (const TaskCancelled&) {
            throw;
        } catch (const std::exception& error) {
            build.failures.push_back(ErrorText::describe(error));
        }
    }
    co_return build;
}

// Maps and status are filled before updateStatus. The index rebuild and the catalog notice follow,
// and the rebuild sends another notice when it finishes. regenerateInBackgroundIfNeeded runs after
// every apply, changed or not.
void PaletteEngine::apply(const CatalogBuild& build, const CatalogTarget& target, bool checkedInstalledScript) {
    // An equal catalog stays the value in place: its holders see no change.
    const bool changed = build.catalog != *catalog_;
    if (changed) {
        catalog_ = std::make_shared<const Catalog>(build.catalog);
        commandsByKey_.clear();
        // try_emplace keeps the first entry for a duplicate key or UID. UIDs are stored
        // upper-cased so that plugin() finds them whatever their case.
        for (const auto& command : catalog_->commands) commandsByKey_.try_emplace(command.key, command);
        pluginsByUID_.clear();
        for (const auto& plugin : catalog_->plugins)
            pluginsByUID_.try_emplace(unicode::uppercased(plugin.uid), plugin);
    }
    hasPluginCaches_ = build.hasPluginCaches;
    if (checkedInstalledScript) installedScript_ = build.installedScript;

    auto& status = storedStatus_.catalog;
    status.state = build.state;
    status.commandCount = static_cast<std::int64_t>(catalog_->commands.size());
    status.pluginCount = static_cast<std::int64_t>(catalog_->plugins.size());
    // An empty catalog reports no fingerprint at all rather than the empty catalog's fingerprint.
    status.fingerprint = catalog_->commands.empty() ? std::nullopt : std::optional(catalog_->fingerprint);
    status.builtAt = build.builtAt;

    // A hello that came before its catalog finds its manifest now.
    if (!loadedManifest_ && storedStatus_.script.loaded && storedStatus_.script.loaded->hash)
        loadedManifest_ = manifest(*storedStatus_.script.loaded->hash);
    // The watcher starts only once the engine has started; before that, the build's files are not
    // watched.
    if (isStarted_) startWatcher(target, build.files);
    updateStatus();
    if (changed) {
        rebuildIndexes();
        notify(EngineChange::catalog());
    }
    regenerateInBackgroundIfNeeded();
}

// The task is kept in catalogLoad_ and also returned, so callers can await it. failed, when given,
// receives the build's failures and is left untouched when the load yields nullopt.
SharedTask<void> PaletteEngine::reloadCatalog(bool forceParse, std::shared_ptr<FailedParts> failed) {
    auto load = [](std::weak_ptr<PaletteEngine> weak, bool force, std::shared_ptr<FailedParts> failed) -> Task<void> {
        auto build = co_await loadCatalogHolding(std::move(weak), force);
        if (build && failed) *failed = std::move(build->failures);
    };
    catalogLoad_ = track(load(weak_from_this(), forceParse, std::move(failed)));
    return *catalogLoad_;
}

void PaletteEngine::reloadCatalogIfTargetChanged() {
    // Equal targets skip the reload, so launches and quits that leave the resolved installation
    // unchanged cost no parse.
    if (resolveCatalogTarget() == catalogTarget_) return;
    reloadCatalog(false);
}

void PaletteEngine::rebuildIndexes() {
    // Everything the worker reads is captured by value or by shared pointer at call time, so later
    // catalog changes do not reach this build. A newer rebuild raises indexGeneration_, and this
    // one's result is then dropped.
    const std::int64_t generation = ++indexGeneration_;
    auto building = runOn(worker(), [catalog = catalog_, library = library(), macros = macros(), chains = chains(),
                                     menuPaths = menuPaths_, menuMap = menuMapOffer()] {
        // Shared, so that handing the result over copies no index: its one
        // reader moves it out.
        return std::make_shared<BuiltIndexes>(
            SearchIndexFactory::make(*catalog, library, macros, chains, menuPaths, Synonyms::standard(), menuMap),
            ShortcutIndex(catalog->commands));
    });
    track(rebuildIndexesHolding(weak_from_this(), generation, std::move(building)));
}

Task<void> PaletteEngine::rebuildIndexesHolding(std::weak_ptr<PaletteEngine> weak, std::int64_t generation,
                                                SharedTask<std::shared_ptr<BuiltIndexes>> building) {
    std::shared_ptr<BuiltIndexes> built;
    try {
        // Only SearchIndexError is caught here; any other exception leaves the tracked task.
        built = co_await building;
    } catch (const SearchIndexError& error) {
        // The indexes in place stay.
        Log("engine").error(std::string("search index not built: ") + error.what());
        co_return;
    }
    auto self = weak.lock();
    // A superseded build is dropped silently.
    if (!self || self->indexGeneration_ != generation) co_return;
    self->searchIndex_ = std::make_shared<const SearchIndex>(std::move(built->first));
    self->shortcutIndex_ = std::make_shared<const ShortcutIndex>(std::move(built->second));
    self->notify(EngineChange::catalog());
}

const Command* PaletteEngine::command(const CommandKey& key) const {
    const auto found = commandsByKey_.find(key);
    // The pointer aims into commandsByKey_ and stays valid only until apply clears the map for a
    // changed catalog.
    return found == commandsByKey_.end() ? nullptr : &found->second;
}

const Plugin* PaletteEngine::plugin(std::string_view uid) const {
    // Upper-cased like the keys apply stores, so "abc" finds a plugin stored under "ABC".
    const auto found = pluginsByUID_.find(unicode::uppercased(uid));
    return found == pluginsByUID_.end() ? nullptr : &found->second;
}

}  // namespace vexmoor
