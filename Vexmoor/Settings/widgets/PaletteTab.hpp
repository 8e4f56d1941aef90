#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include <memory>
#include <vector>

namespace vexmoor {

// The second tab: the palette's window, keyboard and row options.
class PaletteTab final : public SettingsFormPage {
public:
    explicit PaletteTab(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);

protected:
    void build(SettingsFormBuilder& form) override;

private:
    std::shared_ptr<SettingsModel> model_;
    std::vector<SettingsModel::Subscription> subscriptions_;
    bool offersMenuPaths_ = true;  // as last built
};

}  // namespace vexmoor
