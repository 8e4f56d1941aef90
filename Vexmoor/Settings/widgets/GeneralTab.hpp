#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include <memory>
#include <vector>

namespace vexmoor {

class HotkeyRecorderView;

// The first tab: the palette and Run Again hot keys, start-up, language,
// notices and, with an updater, updates. Every control acts at once.
class GeneralTab final : public SettingsFormPage {
public:
    explicit GeneralTab(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);

    HotkeyRecorderView* paletteRecorder() const { return paletteRecorder_; }
    HotkeyRecorderView* runAgainRecorder() const { return runAgainRecorder_; }

protected:
    void build(SettingsFormBuilder& form) override;
    bool holdsRebuild() const override;

private:
    std::shared_ptr<SettingsModel> model_;
    HotkeyRecorderView* paletteRecorder_ = nullptr;
    HotkeyRecorderView* runAgainRecorder_ = nullptr;
    std::vector<SettingsModel::Subscription> subscriptions_;
};

}  // namespace vexmoor
