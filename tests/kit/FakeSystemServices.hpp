#pragma once

#include "PaletteServices/Engine/SystemServices.hpp"
#include "kit/EventLog.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexmoor::test {

// The system as the test sets it: trust, screens, characters and the
// footprint are answers; what the engine asked to open, refresh or prompt
// is recorded; activities are counted while they are held.
class FakeSystemServices final : public SystemServices {
public:
    bool offersAccessibility() override { return offered; }
    bool isAccessibilityTrusted() override { return trusted; }
    void requestAccessibilityTrust() override { ++trustRequests; }
    void openAccessibilitySettings() override { ++accessibilitySettingsOpened; }
    void refreshCubaseWindow(std::int32_t pid) override {
        recordEvent(events, "system.refreshCubaseWindow " + std::to_string(pid));
        refreshedPIDs.push_back(pid);
    }
    std::optional<Rect> screenFrame(std::int32_t cubasePID) override {
        const auto found = screens.find(cubasePID);
        return found == screens.end() ? std::nullopt : std::optional(found->second);
    }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return opens;
    }
    bool openFolder(const std::filesystem::path& folder) override {
        openedFolders.push_back(folder);
        return opens;
    }
    std::optional<std::string> keyCharacter(std::uint16_t keyCode, KeyModifiers modifiers) override {
        const auto found = characters.find({keyCode, modifiers.rawValue});
        return found == characters.end() ? std::nullopt : std::optional(found->second);
    }
    ProcessActivity beginActivity(std::string_view reason) override {
        activityReasons.emplace_back(reason);
        ++*activeActivities_;
        return ProcessActivity([active = activeActivities_] { --*active; });
    }
    std::optional<std::uint64_t> physicalFootprintBytes() override { return footprint; }

    // Activities begun and not yet ended.
    int activeActivities() const { return *activeActivities_; }
    // Sets the text a key types; `modifiers` as the engine passes them.
    void setCharacter(std::uint16_t keyCode, std::string text, KeyModifiers modifiers = {}) {
        characters[{keyCode, modifiers.rawValue}] = std::move(text);
    }

    bool offered = true;  // false: a desktop without Accessibility, as Linux
    bool trusted = false;
    bool opens = true;
    std::optional<std::uint64_t> footprint;
    // The screen each Cubase process shows on.
    std::map<std::int32_t, Rect> screens;
    std::map<std::pair<std::uint16_t, std::int64_t>, std::string> characters;

    int trustRequests = 0;
    int accessibilitySettingsOpened = 0;
    std::vector<std::int32_t> refreshedPIDs;
    std::vector<std::string> openedURLs;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<std::string> activityReasons;
    // Where "system.refreshCubaseWindow <pid>" goes.
    std::shared_ptr<EventLog> events;

private:
    std::shared_ptr<int> activeActivities_ = std::make_shared<int>(0);
};

}  // namespace vexmoor::test
