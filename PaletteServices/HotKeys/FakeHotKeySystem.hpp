#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/HotKeys/HotKeySystem.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {

// A system that grabs in memory and refuses what the test says. Presses go
// out through the executor, like the system's.
class FakeHotKeySystem final : public HotKeySystem {
public:
    // What the test reads after the center made its calls; shared so that it
    // outlives the system, which the center owns.
    struct Record {
        int installs = 0;
        std::vector<KeyCombo> grabbed;   // held now, in grab order
        std::vector<std::string> calls;  // "install", "grab <code>/<mods>", "ungrab <code>/<mods>"
        std::vector<std::int32_t> pressResults;
    };

    explicit FakeHotKeySystem(Executor& executor, std::shared_ptr<Record> record = std::make_shared<Record>())
        : executor_(executor), record_(std::move(record)) {}

    std::int32_t install(PressHandler handler) override {
        record_->calls.push_back("install");
        if (installStatus != 0) return installStatus;
        ++record_->installs;
        handler_ = std::make_shared<PressHandler>(std::move(handler));
        return 0;
    }
    std::int32_t grab(KeyCombo combo) override {
        record_->calls.push_back("grab " + name(combo));
        if (auto refusal = refusals.find(combo.keyCode); refusal != refusals.end()) return refusal->second;
        record_->grabbed.push_back(combo);
        return 0;
    }
    void ungrab(KeyCombo combo) override {
        record_->calls.push_back("ungrab " + name(combo));
        std::erase(record_->grabbed, combo);
    }

    // Sends a press of the combination to the installed handler on the
    // executor's next turn, when it is grabbed.
    void press(KeyCombo combo) {
        executor_.post([weak = std::weak_ptr<PressHandler>(handler_), record = record_, combo] {
            auto handler = weak.lock();
            if (!handler || std::find(record->grabbed.begin(), record->grabbed.end(), combo) == record->grabbed.end())
                return;
            record->pressResults.push_back((*handler)(combo));
        });
    }

    const std::shared_ptr<Record>& record() const { return record_; }

    std::int32_t installStatus = 0;
    // Key codes whose grab fails with the given status.
    std::map<std::uint16_t, std::int32_t> refusals;

    static std::string name(KeyCombo combo) {
        return std::to_string(combo.keyCode) + "/" + std::to_string(combo.modifiers.rawValue);
    }

private:
    Executor& executor_;
    std::shared_ptr<Record> record_;
    std::shared_ptr<PressHandler> handler_;
};

}  // namespace vexmoor
