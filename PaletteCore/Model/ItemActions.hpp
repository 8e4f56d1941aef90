#pragma once

#include "PaletteCore/Support/EnumNames.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <cstdint>
#include <optional>

namespace vexmoor {

// What an insert-slot reference does to its slot.
enum class SlotAction { toggleBypass, toggleOn, toggleEditor, clear };

template <>
struct EnumTraits<SlotAction> {
    static constexpr std::string_view typeName = "SlotAction";
    static constexpr EnumCase<SlotAction> cases[] = {
        {SlotAction::toggleBypass, "toggleBypass"},
        {SlotAction::toggleOn, "toggleOn"},
        {SlotAction::toggleEditor, "toggleEditor"},
        {SlotAction::clear, "clear"},
    };
};

// The app's own actions; the engine carries them out.
enum class AppAction {
    openSettings,
    regenerate,
    startRecording,
    stopRecording,
    showHelp,
    buildMenuMap,
    openDataFolder,
    openLog,
    quit,
};

template <>
struct EnumTraits<AppAction> {
    static constexpr std::string_view typeName = "AppAction";
    static constexpr EnumCase<AppAction> cases[] = {
        {AppAction::openSettings, "openSettings"},
        {AppAction::regenerate, "regenerate"},
        {AppAction::startRecording, "startRecording"},
        {AppAction::stopRecording, "stopRecording"},
        {AppAction::showHelp, "showHelp"},
        {AppAction::buildMenuMap, "buildMenuMap"},
        {AppAction::openDataFolder, "openDataFolder"},
        {AppAction::openLog, "openLog"},
        {AppAction::quit, "quit"},
    };
};

// Where a plug-in being inserted goes. It has no JSON form of its own: the
// records that carry it write "slot" and "mode" themselves.
struct PluginPlacement {
    enum class Kind { afterLast, firstGap, ifEmpty, replace };

    Kind kind = Kind::afterLast;
    std::int64_t slotNumber = 0;  // meaningful for ifEmpty and replace only

    static PluginPlacement afterLast() { return {Kind::afterLast, 0}; }
    static PluginPlacement firstGap() { return {Kind::firstGap, 0}; }
    static PluginPlacement ifEmpty(std::int64_t slot) { return {Kind::ifEmpty, slot}; }
    static PluginPlacement replace(std::int64_t slot) { return {Kind::replace, slot}; }

    // Absent for afterLast and firstGap.
    std::optional<std::int64_t> slot() const {
        if (kind == Kind::ifEmpty || kind == Kind::replace) return slotNumber;
        return std::nullopt;
    }

    friend bool operator==(const PluginPlacement& a, const PluginPlacement& b) {
        return a.kind == b.kind && a.slot() == b.slot();
    }
};

}  // namespace vexmoor

// By what equality compares: the kind and the slot.
template <>
struct std::hash<vexmoor::PluginPlacement> {
    std::size_t operator()(const vexmoor::PluginPlacement& p) const noexcept {
        return vexmoor::hashFields(p.kind, p.slot());
    }
};
