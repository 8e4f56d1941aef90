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
// The one line the setup window and the Cubase tab show on a desktop
// without Accessibility, in place of its step, its menu map and their
// buttons.
std::string noAccessibility();
std::string noMenuMap();
// The same for the Palette tab's menu-path row and the Advanced tab's
// snapshot timing.
std::string noMenuPaths();
std::string noAccessibilitySnapshot();
// What the banner says for a failed operation: the settings' text of an
// engine error code, else the app's sentence for the error (ErrorText).
std::string failure(const std::exception& error);

}  // namespace SettingsText
}  // namespace vexmoor
