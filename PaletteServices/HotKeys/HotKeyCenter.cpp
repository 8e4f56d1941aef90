#include "PaletteServices/HotKeys/HotKeyCenter.hpp"

#include <vector>

namespace vexmoor {

HotKeyCenter::SystemReferences::~SystemReferences() {
    for (const auto& [id, combo] : grabs) system->ungrab(combo);
}

HotKeyCenter::HotKeyCenter(std::unique_ptr<HotKeySystem> system) { system_.system = std::move(system); }

HotKeyCenter::~HotKeyCenter() = default;

void HotKeyCenter::installHandlerIfNeeded() {
    if (system_.handlerInstalled) return;
    // The system belongs to the center, so the handler never outlives it.
    const std::int32_t status = system_.system->install([this](KeyCombo combo) { return handleHotKey(combo); });
    if (status != 0) throw HotKeyError(status);
    system_.handlerInstalled = true;
}

void HotKeyCenter::registerHotKey(KeyCombo combo, HotKeyID id, Action action) {
    installHandlerIfNeeded();
    unregister(id);
    const std::int32_t status = system_.system->grab(combo);
    statuses_[id] = status;
    if (status != 0) throw HotKeyError(status);
    system_.grabs[id] = combo;
    registrations_[id] = Registration{combo, std::move(action)};
}

void HotKeyCenter::unregister(HotKeyID id) {
    statuses_.erase(id);
    registrations_.erase(id);
    if (auto grab = system_.grabs.find(id); grab != system_.grabs.end()) {
        const KeyCombo combo = grab->second;
        system_.grabs.erase(grab);
        system_.system->ungrab(combo);
    }
}

void HotKeyCenter::unregisterAll() {
    std::vector<HotKeyID> ids;
    for (const auto& [id, registration] : registrations_) ids.push_back(id);
    for (HotKeyID id : ids) unregister(id);
    statuses_.clear();
}

std::optional<KeyCombo> HotKeyCenter::combo(HotKeyID id) const {
    const auto it = registrations_.find(id);
    if (it == registrations_.end()) return std::nullopt;
    return it->second.combo;
}

std::int32_t HotKeyCenter::handleHotKey(KeyCombo combo) {
    for (const auto& [id, registration] : registrations_) {
        if (registration.combo != combo) continue;
        // A copy: the action may unregister its own hot key.
        const Action action = registration.action;
        if (action) action();
        return 0;
    }
    return HotKeyError::notHandledStatus;
}

std::uint32_t HotKeyCenter::carbonModifiers(KeyModifiers modifiers) {
    std::uint32_t mask = 0;
    if (modifiers.contains(KeyModifiers::command())) mask |= 0x100;
    if (modifiers.contains(KeyModifiers::shift())) mask |= 0x200;
    if (modifiers.contains(KeyModifiers::option())) mask |= 0x800;
    if (modifiers.contains(KeyModifiers::control())) mask |= 0x1000;
    return mask;
}

}  // namespace vexmoor
