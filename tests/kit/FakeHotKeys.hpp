#pragma once

#include "PaletteServices/HotKeys/FakeHotKeySystem.hpp"
#include "PaletteServices/HotKeys/HotKeyCenter.hpp"
#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "kit/EventLog.hpp"

#include <memory>
#include <optional>

namespace vexmoor::test {

// The real hot-key center over grabs in memory: registrations, statuses
// and replacements behave as in the app, refusals are the test's choice,
// and presses reach the actions on a later turn.
class FakeHotKeys final : public HotKeyRegistering {
public:
    explicit FakeHotKeys(Executor& main) : record_(std::make_shared<FakeHotKeySystem::Record>()) {
        auto system = std::make_unique<FakeHotKeySystem>(main, record_);
        system_ = system.get();
        center_ = std::make_unique<HotKeyCenter>(std::move(system));
    }

    void registerHotKey(KeyCombo combo, HotKeyID id, Action action) override {
        recordEvent(events, "hotKeys.register " + std::to_string(id.rawValue));
        center_->registerHotKey(combo, id, std::move(action));
    }
    void unregister(HotKeyID id) override {
        recordEvent(events, "hotKeys.unregister " + std::to_string(id.rawValue));
        center_->unregister(id);
    }

    // Grabs of this key code fail with `status` from now on.
    void refuse(std::uint16_t keyCode, std::int32_t status = HotKeyError::combinationTakenStatus) {
        system_->refusals[keyCode] = status;
    }
    void allow(std::uint16_t keyCode) { system_->refusals.erase(keyCode); }
    // The user presses the combination; its action runs on a later turn.
    void press(KeyCombo combo) { system_->press(combo); }

    bool isRegistered(HotKeyID id) const { return center_->isRegistered(id); }
    std::optional<KeyCombo> combo(HotKeyID id) const { return center_->combo(id); }
    HotKeyCenter& center() { return *center_; }
    // The grabs held and every call the center made, in order.
    const FakeHotKeySystem::Record& record() const { return *record_; }

    // Where "hotKeys.register <id>" and "hotKeys.unregister <id>" go,
    // whether or not the call succeeds.
    std::shared_ptr<EventLog> events;

private:
    std::shared_ptr<FakeHotKeySystem::Record> record_;
    FakeHotKeySystem* system_ = nullptr;
    std::unique_ptr<HotKeyCenter> center_;
};

}  // namespace vexmoor::test
