#pragma once

#include "Vexmoor/Settings/SupportPage.hpp"

#include <QScrollArea>

#include <memory>

class QMenu;
class QPushButton;

namespace vexmoor {

class SettingsModel;

// The last tab: thanks, a voluntary donation through the product page's
// support section, and a way to pass the page on. It keeps no state; a
// donation changes nothing in the app.
class SupportTab final : public QScrollArea {
public:
    SupportTab(std::shared_ptr<SettingsModel> model, SupportPage page, QWidget* parent = nullptr);

    const SupportPage& page() const { return page_; }
    QPushButton* donateButton() const { return donate_; }
    QPushButton* shareButton() const { return share_; }
    // "Copy Link" and "Send by Email…", for the page without its fragment.
    QMenu* shareMenu() const { return shareMenu_; }

private:
    std::shared_ptr<SettingsModel> model_;
    SupportPage page_;
    QPushButton* donate_ = nullptr;
    QPushButton* share_ = nullptr;
    QMenu* shareMenu_ = nullptr;
};

}  // namespace vexmoor
