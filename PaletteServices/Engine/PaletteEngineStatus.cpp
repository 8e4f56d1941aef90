/*
 * Keeps the engine's EngineStatus and passes its changes to observers. status() serves
 * storedStatus_ but first runs an accessibility check at most once per interval; a change found
 * there posts updateStatus to a later executor turn. updateStatus rebuilds the status from the
 * monitor's instances, the installed and loaded script and the plug-in caches, then derives the
 * connection state from the rebuilt value. Observers are told only when the result differs from
 * publishedStatus_. The remaining methods forward palette visibility, gather timing samples for
 * stats and choose the instance whose screen frame places the palette.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Accessibility/CubaseUITable.hpp"

namespace vexmoor {

// --- Observers -------------------------------------------------------------------

ObserverToken PaletteEngine::addObserver(ChangeHandler handler) {
    return observers_.addChangeObserver(std::move(handler));
}

void PaletteEngine::removeObserver(ObserverToken token) { observers_.remove(token); }

ObserverToken PaletteEngine::addScriptMessageObserver(ScriptMessageHandler handler) {
    return observers_.addScriptMessageObserver(std::move(handler));
}

// Observers of every kind of change hear it through this one call.
void PaletteEngine::notify(EngineChange change) { observers_.notify(change); }

// --- Status ----------------------------------------------------------------------

const EngineStatus& PaletteEngine::status() {
    // The check runs on every read, but any resulting update happens on a later turn, so this call
    // returns the value from before the change.
    dueAccessibilityCheck();
    return storedStatus_;
}

void PaletteEngine::dueAccessibilityCheck() {
    // The first read always checks; after that, checks run at most once per
    // accessibilityRecheckInterval.
    if (lastAccessibilityCheck_ && monotonicNow() - *lastAccessibilityCheck_ < accessibilityRecheckInterval) return;
    if (!checkAccessibility()) return;
    // Announced from a turn of its own, never from inside the reader's call.
    accessibilityNotification_.cancel();
    accessibilityNotification_ = executor_.postAfter(Executor::Duration::zero(), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->updateStatus();
    });
}

bool PaletteEngine::checkAccessibility() {
    lastAccessibilityCheck_ = monotonicNow();
    const bool trusted = system_->isAccessibilityTrusted();
    auto& state = engineState_.document();
    // The grant is remembered and saved once. A failed save is only logged, and the flag stays
    // true in memory.
    if (trusted && !state.accessibilityWasGranted) {
        state.accessibilityWasGranted = true;
        try {
            engineState_.save();
        } catch (const std::exception& error) {
            logger_.error(std::string("engine state not saved: ") + error.what());
        }
    }
    // Without accessibility support the status is unsupported, whatever the trust says.
    const AccessibilityStatus value =
        system_->offersAccessibility()
            ? AccessibilityPermission::status(
                  AccessibilityTrust{.isTrusted = trusted, .wasPreviouslyGranted = state.accessibilityWasGranted})
            : AccessibilityStatus::unsupported;
    // Returning false tells the caller there is nothing to announce.
    if (value == storedStatus_.accessibility) return false;
    storedStatus_.accessibility = value;
    // When trusted, the frontmost instance is prepared each time the status changes.
    if (trusted)
        if (const auto frontmost = monitor_->frontmostInstance()) prepareAccessibility(*frontmost);
    return true;
}

void PaletteEngine::updateStatus() {
    // Built from a copy, so fields not recomputed here keep their values.
    EngineStatus next = storedStatus_;
    next.cubase = currentCubaseStatus();
    // Without a known installed script, isInstalled falls back to whether the script has been
    // seen.
    if (!installedScript_) {
        next.script.isInstalled = hasSeenScript_;
        next.script.installedHash.reset();
    } else {
        next.script.isInstalled = true;
        next.script.installedHash = installedScript_->hash;
    }
    next.script.needsReload = needsReload(next.script.loaded);
    const auto& loaded = next.script.loaded;
    // With no loaded script, or one that reports pluginManager, the state depends on the caches; a
    // loaded script without that feature gives noAPI.
    if (!loaded || loaded->features.contains("pluginManager"))
        next.catalog.plugins = hasPluginCaches_ ? CatalogStatus::PluginsState::ok : CatalogStatus::PluginsState::noCache;
    else
        next.catalog.plugins = CatalogStatus::PluginsState::noAPI;
    storedStatus_ = std::move(next);
    // Computed after the replacement because connectionState reads storedStatus_'s script fields.
    storedStatus_.connection = connectionState();
    // publishedStatus_ is what observers were last told, so an unchanged status sends nothing.
    if (storedStatus_ == publishedStatus_) return;
    publishedStatus_ = storedStatus_;
    notify(EngineChange::status());
}

std::optional<CubaseStatus> PaletteEngine::currentCubaseStatus() {
    const auto& instances = monitor_->instances();
    // Only exactly one running instance gives a status; none or several give nullopt.
    if (instances.size() != 1) return std::nullopt;
    const CubaseInstance& instance = instances.front();
    const auto& language = cubaseLanguageCode(instance);
    const auto frontmost = monitor_->frontmostInstance();
    return CubaseStatus{
        .installation = instance.installation,
        .pid = instance.pid,
        .architecture = instance.architecture,
        .isFrontmost = frontmost && frontmost->pid == instance.pid,
        .language = language,
        .isLanguageSupported = language && CubaseUITable::forLanguage(*language) != nullptr,
        .preferencesDirectory = instance.installation.preferencesDirectory(home_),
        .scriptDirectory = instance.installation.scriptDirectory(home_, variant_),
    };
}

// Does Cubase run an older script than the one installed?
bool PaletteEngine::needsReload(const std::optional<ScriptHello>& loaded) const {
    if (monitor_->instances().empty()) return false;
    if (!installedScript_ || !installedScript_->hash) return false;
    if (!loaded) return installedWhileRunning_;
    // Main hashes compare without case, so "ABC" and "abc" match and the check moves on to the hot
    // hash.
    if (!loaded->hash || unicode::lowercased(*loaded->hash) != unicode::lowercased(*installedScript_->hash))
        return true;
    if (!installedScript_->hotHash) return false;
    // Hot hashes compare exactly.
    return !loaded->hot || *loaded->hot != *installedScript_->hotHash;
}

ConnectionState PaletteEngine::connectionState() const {
    const auto count = monitor_->instances().size();
    // The checks run in order, so several instances report multipleInstances even when a script is
    // loaded.
    if (count == 0) return ConnectionState::cubaseNotRunning;
    if (count > 1) return ConnectionState::multipleInstances;
    const auto& loaded = storedStatus_.script.loaded;
    if (!loaded)
        return storedStatus_.script.isInstalled ? ConnectionState::waitingForScript
                                                : ConnectionState::scriptNotInstalled;
    // A loaded script needs proto 2 or later, scriptRev 3 or later and a manifest before its
    // responsiveness is considered.
    if (!loaded->proto || *loaded->proto < 2) return ConnectionState::scriptOutdated;
    if (!loaded->scriptRev || *loaded->scriptRev < 3) return ConnectionState::scriptOutdated;
    if (!loadedManifest_) return ConnectionState::scriptOutdated;
    if (isNotResponding_) return ConnectionState::notResponding;
    return ConnectionState::connected;
}

// --- Palette window and measurements ---------------------------------------------

bool PaletteEngine::isPaletteVisible() const { return monitor_->isPaletteVisible(); }

void PaletteEngine::setPaletteVisible(bool visible) { monitor_->setPaletteVisible(visible); }

void PaletteEngine::recordTiming(EngineTiming timing, double milliseconds) {
    timings_[timing].append(milliseconds);
}

EngineStats PaletteEngine::stats() const {
    const auto values = [this](EngineTiming timing) {
        const auto found = timings_.find(timing);
        // A timing never recorded yields an empty list.
        return found == timings_.end() ? std::vector<double>{} : found->second.values;
    };
    return EngineStats{
        .hotkeyToKeyWindow = values(EngineTiming::hotkeyToKeyWindow),
        .hotkeyToResults = values(EngineTiming::hotkeyToResults),
        .keystrokeToResults = values(EngineTiming::keystrokeToResults),
        .contextSnapshot = contextSnapshotTimings_.values,
        .physicalFootprintBytes = system_->physicalFootprintBytes(),
    };
}

std::optional<CubaseInstance> PaletteEngine::placementInstance() const {
    // The frontmost instance wins; otherwise the first listed instance is used.
    if (auto frontmost = monitor_->frontmostInstance()) return frontmost;
    const auto& instances = monitor_->instances();
    if (instances.empty()) return std::nullopt;
    return instances.front();
}

std::optional<ScreenRect> PaletteEngine::cubaseScreenFrame() const {
    const auto instance = placementInstance();
    if (!instance) return std::nullopt;
    const auto frame = system_->screenFrame(instance->pid);
    if (!frame) return std::nullopt;
    return ScreenRect{.x = frame->x, .y = frame->y, .width = frame->width, .height = frame->height};
}

}  // namespace vexmoor
