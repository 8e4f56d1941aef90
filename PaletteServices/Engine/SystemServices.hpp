#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Support/Geometry.hpp"
#include "PaletteServices/Engine/ProcessActivity.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// The operations of the operating system that the engine asks for, behind
// one seam so that tests and previews can stand in for them. Main thread.
class SystemServices {
public:
    virtual ~SystemServices() = default;

    // Whether the desktop has an Accessibility interface to other
    // applications at all; without one the status is `unsupported`.
    virtual bool offersAccessibility() = 0;
    // Whether this process may read other applications' interfaces.
    virtual bool isAccessibilityTrusted() = 0;
    // Asks the system to prompt for Accessibility trust; the answer shows
    // at a later isAccessibilityTrusted().
    virtual void requestAccessibilityTrust() = 0;
    // Opens the Accessibility list of the system's privacy settings.
    virtual void openAccessibilitySettings() = 0;

    // Starts reading the bounds of the process's largest window ahead of
    // need.
    virtual void refreshCubaseWindow(std::int32_t pid) = 0;
    // The frame of the whole screen that shows the process's largest
    // window (screen space: bottom-left origin, y upwards), or none when
    // its bounds are not known within 2 ms or no screen shows it.
    virtual std::optional<Rect> screenFrame(std::int32_t cubasePID) = 0;

    // Hands a web address ("https://...", "mailto:...") to the user's
    // preferred application; false when it was not handed over.
    virtual bool openURL(const std::string& url) = 0;
    // Shows a folder in the user's file manager; false when the opener did
    // not start.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;

    // The text the key types on the keyboard layout in use, with shift and
    // option counting; none for a key that types nothing printable.
    virtual std::optional<std::string> keyCharacter(std::uint16_t keyCode, KeyModifiers modifiers) = 0;

    // Declares latency-critical work the user started, until the activity
    // ends.
    virtual ProcessActivity beginActivity(std::string_view reason) = 0;

    // The memory this process holds, in bytes, when it can be read.
    virtual std::optional<std::uint64_t> physicalFootprintBytes() = 0;
};

}  // namespace vexmoor
