#pragma once

#include "Vexmoor/Settings/AdvancedTabModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsFormPage.hpp"

#include <memory>
#include <vector>

class QMessageBox;

namespace vexmoor {

// The Advanced tab: learning, profile export and import, the data folder,
// the script's slot viewers and diagnostics. Its flags live in the tab
// model, so a pending confirmation survives a tab switch.
class AdvancedTab final : public SettingsFormPage {
public:
    explicit AdvancedTab(std::shared_ptr<SettingsModel> model, QWidget* parent = nullptr);
    ~AdvancedTab() override;

    AdvancedTabModel& state() const { return state_; }
    // The confirmation shown, if any.
    QMessageBox* confirmation() const { return confirmation_; }

protected:
    void build(SettingsFormBuilder& form) override;

private:
    void showConfirmations();
    void confirm(bool clear);

    std::shared_ptr<SettingsModel> model_;
    AdvancedTabModel& state_;
    QMessageBox* confirmation_ = nullptr;  // a child of the tab
    bool confirmationIsClear_ = false;
    std::vector<SettingsModel::Subscription> subscriptions_;
    std::vector<AdvancedTabModel::Subscription> stateSubscriptions_;
};

}  // namespace vexmoor
