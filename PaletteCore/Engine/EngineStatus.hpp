#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Protocol/ScriptHello.hpp"
#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/ISODate.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the engine stands, at a glance. Plain values compared field by field:
// the engine announces a new status only when it differs from the last one
// it announced. Nothing here is derived; readers draw their own conclusions.

namespace vexmoor {

// Whether the app may write into the user's Documents folder, where Cubase
// looks for scripts.
enum class DocumentsAccess { unknown, granted, denied };

template <>
struct EnumTraits<DocumentsAccess> {
    static constexpr std::string_view typeName = "DocumentsAccess";
    static constexpr EnumCase<DocumentsAccess> cases[] = {
        {DocumentsAccess::unknown, "unknown"},
        {DocumentsAccess::granted, "granted"},
        {DocumentsAccess::denied, "denied"},
    };
};

// The one running Cubase or Nuendo the engine works with.
struct CubaseStatus {
    CubaseInstallation installation;
    std::int32_t pid = 0;
    CubaseArchitecture architecture = CubaseArchitecture::unknown;
    bool isFrontmost = false;
    std::optional<std::string> language;  // as read from its preferences
    // Menu mapping and availability checks need a title table for it.
    bool isLanguageSupported = false;
    std::filesystem::path preferencesDirectory;  // the catalog's source
    std::filesystem::path scriptDirectory;       // where the script is installed for it

    friend bool operator==(const CubaseStatus&, const CubaseStatus&) = default;
};

struct ScriptStatus {
    // The file was found, or, without one, the script has said hello.
    bool isInstalled = false;
    std::optional<std::string> installedHash;
    // The last hello (or pong) of the running script.
    std::optional<ScriptHello> loaded;
    // Cubase runs another script than the one on disk and must reload its
    // scripts. Always false while no Cubase runs or no installed file is known.
    bool needsReload = false;

    friend bool operator==(const ScriptStatus&, const ScriptStatus&) = default;
};

struct CatalogStatus {
    // How the last load went; `failed` carries the text shown to the user.
    struct State {
        enum class Kind { loading, ok, missing, failed };

        Kind kind = Kind::loading;
        std::string failureMessage;  // meaningful for failed only

        static State loading() { return {Kind::loading, {}}; }
        static State ok() { return {Kind::ok, {}}; }
        static State missing() { return {Kind::missing, {}}; }
        static State failed(std::string message) { return {Kind::failed, std::move(message)}; }

        friend bool operator==(const State& a, const State& b) {
            return a.kind == b.kind && (a.kind != Kind::failed || a.failureMessage == b.failureMessage);
        }
    };

    // `noCache`: no plug-in cache was found, so the catalog holds none.
    // `noAPI`: the running script has no plug-in management.
    enum class PluginsState { ok, noCache, noAPI };

    State state;
    PluginsState plugins = PluginsState::ok;
    std::int64_t commandCount = 0;
    std::int64_t pluginCount = 0;
    std::optional<std::string> fingerprint;
    std::optional<Date> builtAt;

    friend bool operator==(const CatalogStatus&, const CatalogStatus&) = default;
};

template <>
struct EnumTraits<CatalogStatus::State::Kind> {
    static constexpr std::string_view typeName = "State";
    static constexpr EnumCase<CatalogStatus::State::Kind> cases[] = {
        {CatalogStatus::State::Kind::loading, "loading"},
        {CatalogStatus::State::Kind::ok, "ok"},
        {CatalogStatus::State::Kind::missing, "missing"},
        {CatalogStatus::State::Kind::failed, "failed"},
    };
};

template <>
struct EnumTraits<CatalogStatus::PluginsState> {
    static constexpr std::string_view typeName = "PluginsState";
    static constexpr EnumCase<CatalogStatus::PluginsState> cases[] = {
        {CatalogStatus::PluginsState::ok, "ok"},
        {CatalogStatus::PluginsState::noCache, "noCache"},
        {CatalogStatus::PluginsState::noAPI, "noAPI"},
    };
};

// The engine's two virtual MIDI ports. `ok` also before they are opened;
// `busy`: another process owns ports of the same names; `failed` carries
// the system's error text.
struct PortsStatus {
    enum class Kind { ok, busy, failed };

    Kind kind = Kind::ok;
    std::string failureMessage;  // meaningful for failed only

    static PortsStatus ok() { return {Kind::ok, {}}; }
    static PortsStatus busy() { return {Kind::busy, {}}; }
    static PortsStatus failed(std::string message) { return {Kind::failed, std::move(message)}; }

    friend bool operator==(const PortsStatus& a, const PortsStatus& b) {
        return a.kind == b.kind && (a.kind != Kind::failed || a.failureMessage == b.failureMessage);
    }
};

template <>
struct EnumTraits<PortsStatus::Kind> {
    static constexpr std::string_view typeName = "PortsStatus";
    static constexpr EnumCase<PortsStatus::Kind> cases[] = {
        {PortsStatus::Kind::ok, "ok"},
        {PortsStatus::Kind::busy, "busy"},
        {PortsStatus::Kind::failed, "failed"},
    };
};

// One global hot key the engine wants registered.
struct HotkeyStatus {
    struct Purpose {
        enum class Kind { palette, runAgain, stop, quickAction };

        Kind kind = Kind::palette;
        UUID quickActionID;  // meaningful for quickAction only

        static Purpose palette() { return {Kind::palette, {}}; }
        static Purpose runAgain() { return {Kind::runAgain, {}}; }
        static Purpose stop() { return {Kind::stop, {}}; }
        static Purpose quickAction(UUID id) { return {Kind::quickAction, id}; }

        friend bool operator==(const Purpose& a, const Purpose& b) {
            return a.kind == b.kind && (a.kind != Kind::quickAction || a.quickActionID == b.quickActionID);
        }
    };

    Purpose purpose;
    KeyCombo combo;
    bool isRegistered = false;
    std::optional<std::int32_t> errorStatus;  // what the system answered a failed registration

    friend bool operator==(const HotkeyStatus&, const HotkeyStatus&) = default;
};

template <>
struct EnumTraits<HotkeyStatus::Purpose::Kind> {
    static constexpr std::string_view typeName = "Purpose";
    static constexpr EnumCase<HotkeyStatus::Purpose::Kind> cases[] = {
        {HotkeyStatus::Purpose::Kind::palette, "palette"},
        {HotkeyStatus::Purpose::Kind::runAgain, "runAgain"},
        {HotkeyStatus::Purpose::Kind::stop, "stop"},
        {HotkeyStatus::Purpose::Kind::quickAction, "quickAction"},
    };
};

// The menu map in use; also what building one gives. 0 of 0 is valid.
struct MenuMapStatus {
    std::int64_t mappedCommands = 0;
    std::int64_t totalCommands = 0;
    Date builtAt;

    friend bool operator==(const MenuMapStatus&, const MenuMapStatus&) = default;
};

// A default-made status is the one an engine reports before it starts:
// Cubase not running, nothing installed or loaded, catalog loading,
// Accessibility not granted (always so on Linux, where nothing is dimmed),
// no hot keys, no menu map, not launched at login.
struct EngineStatus {
    ConnectionState connection = ConnectionState::cubaseNotRunning;
    std::optional<CubaseStatus> cubase;  // absent unless exactly one runs
    ScriptStatus script;
    CatalogStatus catalog;
    PortsStatus ports;
    AccessibilityStatus accessibility = AccessibilityStatus::notGranted;
    DocumentsAccess documents = DocumentsAccess::unknown;
    // In the engine's order: a new order alone is a change.
    std::vector<HotkeyStatus> hotkeys;
    std::optional<MenuMapStatus> menuMap;
    // `requiresApproval` is a macOS state that Linux never reports.
    LaunchAtLoginStatus launchAtLogin = LaunchAtLoginStatus::disabled;

    friend bool operator==(const EngineStatus&, const EngineStatus&) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CubaseStatus> {
    std::size_t operator()(const vexmoor::CubaseStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::ScriptStatus> {
    std::size_t operator()(const vexmoor::ScriptStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::CatalogStatus::State> {
    std::size_t operator()(const vexmoor::CatalogStatus::State& state) const noexcept;
};
template <>
struct std::hash<vexmoor::CatalogStatus> {
    std::size_t operator()(const vexmoor::CatalogStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::PortsStatus> {
    std::size_t operator()(const vexmoor::PortsStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::HotkeyStatus::Purpose> {
    std::size_t operator()(const vexmoor::HotkeyStatus::Purpose& purpose) const noexcept;
};
template <>
struct std::hash<vexmoor::HotkeyStatus> {
    std::size_t operator()(const vexmoor::HotkeyStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::MenuMapStatus> {
    std::size_t operator()(const vexmoor::MenuMapStatus& status) const noexcept;
};
template <>
struct std::hash<vexmoor::EngineStatus> {
    std::size_t operator()(const vexmoor::EngineStatus& status) const noexcept;
};
