#pragma once

#include "PaletteServices/HotKeys/HotKeyError.hpp"
#include "PaletteServices/HotKeys/HotKeyRegistering.hpp"
#include "PaletteServices/HotKeys/HotKeySystem.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vexmoor {

// Registers system-wide hot keys and runs their actions on the main thread
// when pressed. Keeps the status of the latest attempt per id (0 for
// success) until the id is unregistered. Logs nothing: its caller logs and
// reports. Main thread only.
class HotKeyCenter final : public HotKeyRegistering {
public:
    // No system call until the first registration.
    explicit HotKeyCenter(std::unique_ptr<HotKeySystem> system);
    // Every combination still grabbed is released.
    ~HotKeyCenter() override;
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Installs the press handler when needed (its failure throws and stores
    // no status), drops the id's earlier registration, then grabs. A
    // refused grab throws with its status, which is kept.
    void registerHotKey(KeyCombo combo, HotKeyID id, Action action) override;
    // Drops the id's registration and status; an id without one only loses
    // its status.
    void unregister(HotKeyID id) override;
    // Unregisters every id and forgets every status, failed ones too. The
    // press handler stays installed.
    void unregisterAll();

    bool isRegistered(HotKeyID id) const { return registrations_.contains(id); }
    std::optional<KeyCombo> combo(HotKeyID id) const;
    const std::unordered_map<HotKeyID, std::int32_t>& statuses() const { return statuses_; }

    // Runs the action registered for the combination: 0, or
    // HotKeyError::notHandledStatus when there is none.
    std::int32_t handleHotKey(KeyCombo combo);

    // The modifier mask of the hot-key service the engine was written for:
    // command 0x100, shift 0x200, option 0x800, control 0x1000.
    static std::uint32_t carbonModifiers(KeyModifiers modifiers);

private:
    struct Registration {
        KeyCombo combo;
        Action action;
    };
    // What the system holds for us; released when the center goes.
    struct SystemReferences {
        std::unique_ptr<HotKeySystem> system;
        std::unordered_map<HotKeyID, KeyCombo> grabs;
        bool handlerInstalled = false;
        ~SystemReferences();
    };

    void installHandlerIfNeeded();

    std::unordered_map<HotKeyID, Registration> registrations_;
    SystemReferences system_;
    std::unordered_map<HotKeyID, std::int32_t> statuses_;
};

}  // namespace vexmoor
