#pragma once

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"

#include <optional>
#include <string>

namespace vexmoor {

struct Settings;

// The two texts a host feeds into a hot-key recorder: who in the app
// already owns a combination, and why a stored hot key does not work.
namespace HotkeyOwnership {

// The X server's answer for a combination another client has grabbed.
inline constexpr std::int32_t takenByAnotherAppStatus = -9878;

// None when the purpose's first status entry is registered, carries no
// error, or is missing.
std::optional<std::string> registrationProblem(const HotkeyStatus::Purpose& purpose, const EngineStatus& status);

// The first owner of `combo` other than `excluding`: the palette, Run
// Again, stop, another quick action, then the open palette's own keys
// (the stop hot key may be the palette's stop key).
std::optional<std::string> conflict(const KeyCombo& combo, const Settings& settings,
                                    const HotkeyStatus::Purpose& excluding);

// Why a combination cannot be a global hot key at all.
std::string rejectionText(HotkeyRejection rejection);

}  // namespace HotkeyOwnership
}  // namespace vexmoor
