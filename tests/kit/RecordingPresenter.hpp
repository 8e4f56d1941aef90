#pragma once

#include "PaletteCore/Presentation/PalettePresenting.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::test {

// The palette's front end as the engine and the session see it, recording
// everything it is asked to do. The engine holds its presenter weakly:
// keep this in a shared_ptr for as long as the engine should reach it.
class RecordingPresenter final : public PalettePresenting {
public:
    bool isVisible() const override { return visible; }
    void present(const PaletteViewState& state, const std::optional<ScreenRect>& anchor) override {
        visible = true;
        presented.push_back({state, anchor});
    }
    void update(const PaletteViewState& state) override { updates.push_back(state); }
    void dismiss() override {
        visible = false;
        ++dismissals;
    }
    void perform(const PaletteEffect& effect) override { effects.push_back(effect); }
    void show(const Toast& toast) override {
        toasts.push_back(toast);
        std::erase_if(onScreen, [&](const Toast& shown) { return shown.id == toast.id; });
        onScreen.push_back(toast);
    }
    void dismissToast(std::string_view id) override {
        dismissedToasts.emplace_back(id);
        std::erase_if(onScreen, [&](const Toast& shown) { return shown.id == id; });
    }

    // The toast on screen with this id, if any.
    std::optional<Toast> toast(std::string_view id) const {
        for (const auto& shown : onScreen)
            if (shown.id == id) return shown;
        return std::nullopt;
    }

    struct Presentation {
        PaletteViewState state;
        std::optional<ScreenRect> anchor;
    };

    bool visible = false;
    std::vector<Presentation> presented;
    std::vector<PaletteViewState> updates;
    int dismissals = 0;
    std::vector<PaletteEffect> effects;
    // Every toast shown, oldest first, and those still on screen.
    std::vector<Toast> toasts;
    std::vector<Toast> onScreen;
    std::vector<std::string> dismissedToasts;
};

}  // namespace vexmoor::test
