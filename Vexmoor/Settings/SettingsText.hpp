#pragma once

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"

#include <exception>
#include <string>

namespace vexmoor {

// The user's words for the engine's error codes, connection states and
// catalog states, localized. The English texts are the translation keys.
namespace SettingsText {

std::string error(PaletteErrorCode code);
std::string connection(ConnectionState state);
// A failed state reads the same whatever reason it carries.
std::string catalog(const CatalogStatus::State& state);
// What the banner says for a failed operation: the text of an engine error
// code, an engine error's description, a storage failure in words, or else
// the error's own description.
std::string failure(const std::exception& error);

}  // namespace SettingsText
}  // namespace vexmoor
