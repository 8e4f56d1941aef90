#pragma once

#include "PaletteCore/Async/Executor.hpp"
#include "PaletteServices/Cubase/CubaseWindowTracker.hpp"
#include "PaletteServices/Engine/SystemServices.hpp"
#include "PaletteServices/System/DesktopOpener.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace vexmoor {

class X11Connection;

// The system's side of SystemServices on a Linux desktop. There is no
// Accessibility backend (never trusted), no System Settings to open and no
// process activity to declare: those answer as the system would without
// them, and the addresses of System Settings panes are logged, not opened.
class LiveSystemServices final : public SystemServices {
public:
    static constexpr std::string_view accessibilitySettingsURL =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    // How long screenFrame() waits for a window read.
    static constexpr std::chrono::milliseconds windowWait{2};

    using ScreenFrames = std::function<std::vector<Rect>()>;
    using KeyCharacter = std::function<std::optional<std::string>(std::uint16_t keyCode, KeyModifiers modifiers)>;
    struct Parts {
        // Window bounds as the window list gives them (top-left origin).
        CubaseWindowTracker::BoundsReader readBounds;
        // Screen frames in screen space, the primary screen first, at the
        // origin.
        ScreenFrames screens;
        // Window-list bounds in the space the frames are flipped from, when
        // that is not the window list's pixels (a scaling desktop).
        std::function<Rect(const Rect&)> fromWindowList;
        KeyCharacter keyCharacter;
        std::string opener = "xdg-open";
    };

    LiveSystemServices(Executor& main, Parts parts);
    // The desktop through the X connection the other services share: its
    // window list and its keyboard layout; the screens the app sees (one
    // per monitor), or without them the root window as the one screen.
    static std::shared_ptr<LiveSystemServices> desktop(Executor& main, std::shared_ptr<X11Connection> x11,
                                                       ScreenFrames screens = {},
                                                       std::function<Rect(const Rect&)> fromWindowList = {});

    bool offersAccessibility() override;
    bool isAccessibilityTrusted() override;
    void requestAccessibilityTrust() override;
    void openAccessibilitySettings() override;
    void refreshCubaseWindow(std::int32_t pid) override;
    std::optional<Rect> screenFrame(std::int32_t cubasePID) override;
    // Addresses of System Settings panes ("x-apple...") open nothing here:
    // they are logged at info and answer false.
    bool openURL(const std::string& url) override;
    bool openFolder(const std::filesystem::path& folder) override;
    std::optional<std::string> keyCharacter(std::uint16_t keyCode, KeyModifiers modifiers) override;
    ProcessActivity beginActivity(std::string_view reason) override;
    std::optional<std::uint64_t> physicalFootprintBytes() override;

    CubaseWindowTracker& cubaseWindows() { return cubaseWindows_; }

private:
    Parts parts_;
    DesktopOpener opener_;
    CubaseWindowTracker cubaseWindows_;
};

}  // namespace vexmoor
