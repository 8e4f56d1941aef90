#pragma once

#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Support/Hashing.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// What a user is shown for a failure: a text and the one-click fix beside it.
struct EngineMessage {
    std::string text;
    std::optional<EngineFix> fix;

    friend bool operator==(const EngineMessage&, const EngineMessage&) = default;
};

// The one place that turns error codes and connection states into what the
// palette's toasts and the status item show. Every text is localized.
namespace EngineMessages {

inline constexpr std::string_view cubaseSettingsTab = SettingsTabID::cubase;
inline constexpr std::string_view advancedSettingsTab = SettingsTabID::advanced;
inline constexpr std::string_view macrosSettingsTab = SettingsTabID::macros;
inline constexpr std::string_view commandsSettingsTab = SettingsTabID::commands;

EngineMessage describe(PaletteErrorCode code);
EngineMessage describe(ConnectionState state);

}  // namespace EngineMessages

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::EngineMessage> {
    std::size_t operator()(const vexmoor::EngineMessage& message) const noexcept {
        return vexmoor::hashFields(message.text, message.fix);
    }
};
