#pragma once

#include "PaletteCore/Engine/EngineStatus.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Persistence/Settings.hpp"

#include <exception>
#include <optional>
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
// The setup window's and the Cubase tab's warning that only an English
// Cubase is read; none where its language is read, where Cubase is not
// running, and on a desktop without Accessibility, which reads nothing.
std::optional<std::string> languageWarning(const EngineStatus& status);
// When the palette's shortcut and the quick actions' shortcuts work, as
// the setting has it: with Cubase in front or while it runs.
std::string paletteShortcutScope(Settings::HotkeyScope scope);
std::string quickActionsScope(Settings::HotkeyScope scope);
// What the banner says for a failed operation: the settings' text of an
// engine error code, else the app's sentence for the error (ErrorText).
std::string failure(const std::exception& error);

}  // namespace SettingsText
}  // namespace vexmoor
