#pragma once

#include "Vexmoor/Settings/BannerDismissal.hpp"
#include "Vexmoor/Settings/SettingsModel.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QListWidget;
class QSpacerItem;
class QVBoxLayout;

namespace vexmoor {

class BannerView;
class Executor;

// The settings window's whole content: the 190-wide sidebar of the nine
// tabs, a divider, and the content column with the selected tab's view
// over the outcome banner. The column keeps the room of a banner of up to
// two lines below the tab whether a banner shows or not, so only a banner
// of more lines takes room from the tab. Tab views are replaced on the next turn of the
// event loop, never inside a handler of the view being replaced.
class SettingsRootView final : public QWidget {
public:
    static constexpr int sidebarWidth = 190;
    static constexpr QSize minimumContentSize{780, 520};

    SettingsRootView(std::shared_ptr<SettingsModel> model, SettingsTabViews views, Executor& executor,
                     QWidget* parent = nullptr);

    QListWidget* sidebar() const { return sidebar_; }
    // The view of the tab shown, or nullptr before the first one is built.
    QWidget* tabView() const { return tabView_; }
    std::optional<SettingsTab> shownTab() const { return shownTab_; }
    BannerView* bannerView() const { return banner_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fillSidebar();
    void selectRow(int row);
    void scheduleTabView();
    void showTabView();
    void showBanner();

    std::shared_ptr<SettingsModel> model_;
    SettingsTabViews views_;
    QListWidget* sidebar_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* tabView_ = nullptr;
    std::optional<SettingsTab> shownTab_;
    bool tabViewScheduled_ = false;
    QSpacerItem* bannerRoom_ = nullptr;  // holds the room while no banner shows
    BannerView* banner_ = nullptr;
    BannerDismissal dismissal_;
    SettingsModel::Subscription tabSubscription_;
    SettingsModel::Subscription bannerSubscription_;
};

}  // namespace vexmoor
