/*
 * Works out which global hot keys the engine wants from the current settings, brings the hot key
 * service's registrations in line with that set, and publishes one status per wanted key.
 * wantedHotKeys lists the palette toggle, the optional run-again key, the stop key and one key per
 * quick action, each with an action that holds the engine only weakly. updateHotKeys releases
 * stale registrations and registers the active keys. It registers and at once releases inactive
 * keys once per combination, to learn whether the combination is free. Failures go to
 * hotKeyAttempts_, and the statuses are written to storedStatus_.hotkeys before updateStatus.
 */
#include "PaletteServices/Engine/PaletteEngine.hpp"

#include "PaletteServices/HotKeys/HotKeyError.hpp"

#include <unordered_set>

namespace vexmoor {
namespace {

// A run started by a hot key: nobody waits for its outcome.
template <class T>
Task<void> dropOutcome(Task<T> running) {
    // The result is discarded, but an exception still reaches whoever awaits this task; under
    // track, trackedBody logs it unless it is TaskCancelled.
    co_await std::move(running);
}

}  // namespace

// One desired hot key: an active one stays registered, while an inactive one is only registered
// and released again to test whether its combination can be taken.
struct PaletteEngine::WantedHotKey {
    HotKeyID id;
    HotkeyStatus::Purpose purpose;
    KeyCombo combo;
    bool isActive = false;
    // Runs on the main thread; holds the engine weakly.
    HotKeyRegistering::Action action;
};

// With the "running" scope any running instance counts, so the hot keys work while Cubase is in
// the background; otherwise only a frontmost instance counts.
bool PaletteEngine::isCubaseActive() const {
    if (settings().hotkeyScope == Settings::HotkeyScope::running) return !monitor_->instances().empty();
    // While the palette is visible the monitor keeps Cubase in front.
    return monitor_->frontmostInstance().has_value();
}

// The order is palette, run-again (only when set), stop, then quick actions in settings order, and
// the status list follows the same order.
std::vector<PaletteEngine::WantedHotKey> PaletteEngine::wantedHotKeys() {
    const Settings& current = settings();
    const bool cubaseActive = isCubaseActive();
    // The actions capture only this weak pointer, so a registered hot key never keeps the engine
    // alive and a late firing does nothing.
    const std::weak_ptr<PaletteEngine> weak = weak_from_this();
    std::vector<WantedHotKey> wanted;
    wanted.push_back(WantedHotKey{
        .id = paletteHotKeyID,
        .purpose = HotkeyStatus::Purpose::palette(),
        .combo = current.hotkey,
        .isActive = cubaseActive,
        .action =
            [weak] {
                auto self = weak.lock();
                if (!self || !self->paletteRequestHandler_) return;
                // A copy: the handler may replace itself.
                const auto handler = self->paletteRequestHandler_;
                handler(PaletteRequest::toggle());
            },
    });
    // With no run-again combination there is no entry, so updateHotKeys releases any earlier
    // registration and drops its attempt record.
    if (current.runAgainHotkey)
        wanted.push_back(WantedHotKey{.id = runAgainHotKeyID,
                                      .purpose = HotkeyStatus::Purpose::runAgain(),
                                      .combo = *current.runAgainHotkey,
                                      .isActive = cubaseActive,
                                      .action = [weak] {
                                          auto self = weak.lock();
                                          if (!self) return;
                                          // The run shows its own toasts.
                                          self->track(dropOutcome(self->runAgain()));
                                      }});
    // Active only while a command sequence runs: until then it is probed,
    // so a combination another application holds shows early.
    wanted.push_back(WantedHotKey{.id = stopHotKeyID,
                                  .purpose = HotkeyStatus::Purpose::stop(),
                                  .combo = current.stopHotkey,
                                  .isActive = !sequences_.empty(),
                                  .action = [weak] {
                                      if (auto self = weak.lock()) self->cancelSequence();
                                  }});
    // Quick action IDs follow position: the third entry (n = 2) gets quickActionBaseID + 2, so
    // reordering quick actions moves combinations between IDs and updateHotKeys treats them as
    // changed.
    for (std::size_t n = 0; n < current.quickActions.size(); ++n) {
        const auto& quickAction = current.quickActions[n];
        wanted.push_back(WantedHotKey{
            .id = HotKeyID(quickActionBaseID + static_cast<std::uint32_t>(n)),
            .purpose = HotkeyStatus::Purpose::quickAction(quickAction.id),
            .combo = quickAction.hotkey,
            .isActive = cubaseActive,
            .action =
                [weak, index = static_cast<std::int64_t>(n)] {
                    if (auto self = weak.lock()) self->quickActionFired(index);
                },
        });
    }
    return wanted;
}

void PaletteEngine::updateHotKeys() {
    const std::vector<WantedHotKey> wanted = wantedHotKeys();
    // When disabled, active stays empty, so the loop below releases every registered key and
    // nothing new is registered.
    const bool enabled = isStarted_ && !hotkeysSuspended_;
    std::unordered_map<HotKeyID, KeyCombo> active;
    if (enabled)
        for (const auto& hotKey : wanted)
            if (hotKey.isActive) active.emplace(hotKey.id, hotKey.combo);

    // Release what is stale: not active any more, or with another combination.
    for (auto it = registeredHotKeys_.begin(); it != registeredHotKeys_.end();) {
        const auto found = active.find(it->first);
        // A registration is kept only while its ID is still active with exactly the same
        // combination.
        if (found != active.end() && found->second == it->second) {
            ++it;
            continue;
        }
        // The key is unregistered before its entry is erased; erase returns the next iterator, so
        // the walk goes on safely.
        hotKeys_->unregister(it->first);
        it = registeredHotKeys_.erase(it);
    }

    if (enabled) {
        for (const auto& hotKey : wanted) {
            // After the loop above, anything still registered has the wanted combination, so it
            // needs no new attempt.
            if (registeredHotKeys_.contains(hotKey.id)) continue;
            // Active ones are tried at every update, failed or not; inactive
            // ones are probed once per combination.
            if (!hotKey.isActive) {
                const auto attempt = hotKeyAttempts_.find(hotKey.id);
                if (attempt != hotKeyAttempts_.end() && attempt->second.combo == hotKey.combo) continue;
            }
            try {
                // A refused combination surfaces as HotKeyError, which the catch below turns into
                // a recorded attempt.
                hotKeys_->registerHotKey(hotKey.combo, hotKey.id, hotKey.action);
            } catch (const HotKeyError& error) {
                // The failure is stored with its combination, so the status shows the error only
                // while the settings still ask for that combination.
                hotKeyAttempts_.insert_or_assign(hotKey.id, HotKeyAttempt{hotKey.combo, error.status()});
                logger_.error("hot key " + std::to_string(hotKey.id.rawValue) +
                              " not registered: " + std::to_string(error.status()));
                continue;
            }
            // A success replaces any earlier error for this ID with an empty status.
            hotKeyAttempts_.insert_or_assign(hotKey.id, HotKeyAttempt{hotKey.combo, std::nullopt});
            // Only an active key stays registered; an inactive one has served its probe and is
            // released at once.
            if (hotKey.isActive)
                registeredHotKeys_.emplace(hotKey.id, hotKey.combo);
            else
                hotKeys_->unregister(hotKey.id);
        }
    }

    // Attempts for IDs no longer wanted, such as a removed quick action, are dropped so they
    // cannot match a later key with the same ID.
    std::unordered_set<HotKeyID> wantedIDs;
    for (const auto& hotKey : wanted) wantedIDs.insert(hotKey.id);
    std::erase_if(hotKeyAttempts_, [&](const auto& entry) { return !wantedIDs.contains(entry.first); });

    std::vector<HotkeyStatus> statuses;
    statuses.reserve(wanted.size());
    for (const auto& hotKey : wanted) {
        const auto registered = registeredHotKeys_.find(hotKey.id);
        const auto attempt = hotKeyAttempts_.find(hotKey.id);
        statuses.push_back(HotkeyStatus{
            .purpose = hotKey.purpose,
            .combo = hotKey.combo,
            .isRegistered = registered != registeredHotKeys_.end() && registered->second == hotKey.combo,
            // The status of an earlier combination no longer counts.
            .errorStatus = attempt != hotKeyAttempts_.end() && attempt->second.combo == hotKey.combo
                               ? attempt->second.status
                               : std::nullopt,
        });
    }
    storedStatus_.hotkeys = std::move(statuses);
    updateStatus();
}

// Returning early on no change avoids a pointless release and re-registration.
void PaletteEngine::setHotkeysSuspended(bool suspended) {
    if (suspended == hotkeysSuspended_) return;
    hotkeysSuspended_ = suspended;
    updateHotKeys();
}

HotkeyCheck PaletteEngine::checkHotkey(KeyCombo combo) {
    // The key's character is looked up without modifiers and passed to the validator, along with
    // *shortcutIndex_, as an empty optional when there is none.
    const auto character = system_->keyCharacter(combo.keyCode, KeyModifiers{});
    return HotkeyValidator::check(combo, character ? std::optional<std::string_view>(*character) : std::nullopt,
                                  *shortcutIndex_);
}

void PaletteEngine::quickActionFired(std::int64_t index) {
    // Read now: the settings may have changed since the hot key was set.
    const auto& quickActions = settings().quickActions;
    // The index was captured when the key was registered; if quick actions have since shrunk, a
    // stale index is ignored.
    if (index < 0 || index >= static_cast<std::int64_t>(quickActions.size())) return;
    const auto& action = quickActions[static_cast<std::size_t>(index)].action;
    if (const auto* open = std::get_if<QuickAction::OpenWithText>(&action)) {
        if (!paletteRequestHandler_) return;
        // A copy, as with the palette toggle, so the handler can replace itself while it runs.
        const auto handler = paletteRequestHandler_;
        handler(PaletteRequest::open(open->text));
        return;
    }
    // Any action that is not OpenWithText is handled as a Run.
    const auto& runs = std::get<QuickAction::Run>(action);
    ExecutionRequest request{.ref = runs.ref,
                             .placement = runs.placement,
                             .times = runs.times,
                             .processAudio = false,
                             .origin = ExecutionRequest::Origin::quickAction()};
    // Run outcomes are not awaited here; track keeps the task alive until it ends.
    track(dropOutcome(run(std::move(request))));
}

}  // namespace vexmoor
