#pragma once

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"

#include <string>

namespace vexmoor {

// The user's words for the engine's error codes, connection states and
// catalog states, localized. The English texts are the translation keys.
namespace SettingsText {

std::string error(PaletteErrorCode code);
std::string connection(ConnectionState state);
// A failed state reads the same whatever reason it carries.
std::string catalog(const CatalogStatus::State& state);

}  // namespace SettingsText
}  // namespace vexmoor
