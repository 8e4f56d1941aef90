#pragma once

#include "PaletteCore/Engine/EngineChange.hpp"
#include "Vexmoor/StatusItem/StatusMenuModel.hpp"

#include <functional>
#include <memory>

class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace vexmoor {

class PaletteEngineAPI;

// The tray icon and its menu, kept in step with the engine: the icon shows
// the connection at a glance, its tool tip says it in words, and the menu
// (also on a left click) opens the palette, lists each problem with its
// fix, stops a running sequence and leads to settings, support and Quit.
// Without a tray host the app runs on; that is logged once. Main thread only.
class TrayStatusItem {
public:
    // `describe` gives a hot key's text; `quit` is what the Quit item does
    // (the app asks its open windows first); `engine` must outlive the item.
    TrayStatusItem(PaletteEngineAPI& engine, StatusMenuModel::Describe describe, std::function<void()> quit);
    ~TrayStatusItem();
    TrayStatusItem(const TrayStatusItem&) = delete;
    TrayStatusItem& operator=(const TrayStatusItem&) = delete;

    // Rebuilds the model from the engine and redraws what changed.
    void refresh();

    // The icon of `model`'s state, drawn to fill and centre in any slot.
    static QIcon iconImage(const StatusMenuModel& model);

    // Whether a tray host shows the icon.
    bool isShown() const;
    const std::optional<StatusMenuModel>& model() const { return refresh_.current(); }
    QMenu& menu();

private:
    void drawIcon(const StatusMenuModel& model);
    void rebuildMenu();
    void perform(StatusMenuAction action, const std::optional<EngineFix>& fix);

    PaletteEngineAPI& engine_;
    StatusMenuModel::Describe describe_;
    std::function<void()> quit_;
    StatusMenuRefresh refresh_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::optional<ObserverToken> observer_;
    // Guards callbacks queued on the event loop after the item went.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexmoor
