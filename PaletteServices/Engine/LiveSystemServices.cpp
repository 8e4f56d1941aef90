/*
 * Answers the engine's questions about the running system. Accessibility trust is delegated to
 * AccessibilityPermission. Cubase's screen comes from the window locator applied to bounds that
 * cubaseWindows_ tracks for a process. URLs and folders open through the opener taken from the
 * given parts. The optional parts (screens, window-list conversion, key characters) are callables
 * that may be empty, and each query then answers nothing or passes the bounds on unchanged.
 */
#include "PaletteServices/Engine/LiveSystemServices.hpp"

#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Cubase/CubaseWindowLocator.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessFootprint.hpp"

namespace vexmoor {
namespace {

// Every pane of System Settings has an address of this scheme family.
bool isSystemSettingsAddress(std::string_view url) {
    // Compares the prefix without regard to ASCII case, so an upper-case scheme matches too; a
    // shorter address never matches.
    constexpr std::string_view prefix = "x-apple";
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = url[i] >= 'A' && url[i] <= 'Z' ? static_cast<char>(url[i] - 'A' + 'a') : url[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

LiveSystemServices::LiveSystemServices(Executor& main, Parts parts)
    : parts_(std::move(parts)), opener_(parts_.opener), cubaseWindows_(main, parts_.readBounds) {}

bool LiveSystemServices::offersAccessibility() { return AccessibilityPermission::isOffered(); }

bool LiveSystemServices::isAccessibilityTrusted() { return AccessibilityPermission::isTrusted(); }

void LiveSystemServices::requestAccessibilityTrust() {
    // The engine reads the trust again itself.
    AccessibilityPermission::requestTrust();
}

void LiveSystemServices::openAccessibilitySettings() { openURL(std::string(accessibilitySettingsURL)); }

void LiveSystemServices::refreshCubaseWindow(std::int32_t pid) { cubaseWindows_.refresh(pid); }

std::optional<Rect> LiveSystemServices::screenFrame(std::int32_t cubasePID) {
    // Waits up to windowWait for the tracked bounds of that process; with none there is no screen
    // to report.
    const auto bounds = cubaseWindows_.latestBounds(cubasePID, windowWait);
    if (!bounds) return std::nullopt;
    const auto screens = parts_.screens ? parts_.screens() : std::vector<Rect>{};
    if (screens.empty()) return std::nullopt;
    // The locator takes window-list bounds and flips them itself.
    const auto index =
        CubaseWindowLocator::screen(parts_.fromWindowList ? parts_.fromWindowList(*bounds) : *bounds, screens);
    if (!index) return std::nullopt;
    return screens[*index];
}

bool LiveSystemServices::openURL(const std::string& url) {
    // Such addresses are logged and reported as not opened instead of being handed to the opener.
    if (isSystemSettingsAddress(url)) {
        Log("system").info("no system settings pane to open: " + url);
        return false;
    }
    return opener_.openURL(url);
}

bool LiveSystemServices::openFolder(const std::filesystem::path& folder) { return opener_.openFolder(folder); }

std::optional<std::string> LiveSystemServices::keyCharacter(std::uint16_t keyCode, KeyModifiers modifiers) {
    return parts_.keyCharacter ? parts_.keyCharacter(keyCode, modifiers) : std::nullopt;
}

ProcessActivity LiveSystemServices::beginActivity(std::string_view) {
    // Linux neither naps nor throttles a process that is busy: the token
    // has nothing to hold.
    return ProcessActivity(nullptr);
}

std::optional<std::uint64_t> LiveSystemServices::physicalFootprintBytes() { return processFootprintBytes(); }

}  // namespace vexmoor
