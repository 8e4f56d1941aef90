#pragma once

#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include <memory>
#include <vector>

namespace vexmoor {

class Executor;

// The Cubase tab: what the engine knows about the running Cubase, the
// script, the ports, the catalog, the menu map and Accessibility, with the
// actions that repair or refresh them. Long actions run as the model's
// jobs on `executor`; their outcome is the window's banner.
class CubaseTab final : public SettingsFormPage {
public:
    CubaseTab(std::shared_ptr<SettingsModel> model, Executor& executor, QWidget* parent = nullptr);

protected:
    void build(SettingsFormBuilder& form) override;

private:
    std::shared_ptr<SettingsModel> model_;
    Executor& executor_;
    std::vector<SettingsModel::Subscription> subscriptions_;
};

}  // namespace vexmoor
