#include "PaletteCore/Engine/EngineStatus.hpp"

#include "PaletteCore/Support/Hashing.hpp"

using vexmoor::hashFields;

namespace {

// Dates compare exactly, so they hash by their tick count.
std::int64_t ticks(vexmoor::Date date) { return date.time_since_epoch().count(); }

}  // namespace

std::size_t std::hash<vexmoor::CubaseStatus>::operator()(const vexmoor::CubaseStatus& s) const noexcept {
    return hashFields(s.installation, s.pid, s.architecture, s.isFrontmost, s.language, s.isLanguageSupported,
                      std::filesystem::hash_value(s.preferencesDirectory),
                      std::filesystem::hash_value(s.scriptDirectory));
}

std::size_t std::hash<vexmoor::ScriptStatus>::operator()(const vexmoor::ScriptStatus& s) const noexcept {
    return hashFields(s.isInstalled, s.installedHash, s.loaded, s.needsReload);
}

std::size_t std::hash<vexmoor::CatalogStatus::State>::operator()(
    const vexmoor::CatalogStatus::State& s) const noexcept {
    using Kind = vexmoor::CatalogStatus::State::Kind;
    return s.kind == Kind::failed ? hashFields(s.kind, s.failureMessage) : hashFields(s.kind);
}

std::size_t std::hash<vexmoor::CatalogStatus>::operator()(const vexmoor::CatalogStatus& s) const noexcept {
    std::optional<std::int64_t> builtAt;
    if (s.builtAt) builtAt = ticks(*s.builtAt);
    return hashFields(s.state, s.plugins, s.commandCount, s.pluginCount, s.fingerprint, builtAt);
}

std::size_t std::hash<vexmoor::PortsStatus>::operator()(const vexmoor::PortsStatus& s) const noexcept {
    using Kind = vexmoor::PortsStatus::Kind;
    return s.kind == Kind::failed ? hashFields(s.kind, s.failureMessage) : hashFields(s.kind);
}

std::size_t std::hash<vexmoor::HotkeyStatus::Purpose>::operator()(
    const vexmoor::HotkeyStatus::Purpose& p) const noexcept {
    using Kind = vexmoor::HotkeyStatus::Purpose::Kind;
    return p.kind == Kind::quickAction ? hashFields(p.kind, p.quickActionID) : hashFields(p.kind);
}

std::size_t std::hash<vexmoor::HotkeyStatus>::operator()(const vexmoor::HotkeyStatus& s) const noexcept {
    return hashFields(s.purpose, s.combo, s.isRegistered, s.errorStatus);
}

std::size_t std::hash<vexmoor::MenuMapStatus>::operator()(const vexmoor::MenuMapStatus& s) const noexcept {
    return hashFields(s.mappedCommands, s.totalCommands, ticks(s.builtAt));
}

std::size_t std::hash<vexmoor::EngineStatus>::operator()(const vexmoor::EngineStatus& s) const noexcept {
    return hashFields(s.connection, s.cubase, s.script, s.catalog, s.ports, s.accessibility, s.documents, s.hotkeys,
                      s.menuMap, s.launchAtLogin);
}
