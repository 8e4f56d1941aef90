#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteServices/System/Log.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTimer>

namespace vexmoor {

namespace {

constexpr double trayIconPointSize = 15;
// Like a disabled button: the dimming is drawn into the pixmap, since a tray
// icon has no disabled look of its own.
constexpr double trayDimmedOpacity = 0.4;

// Menus read "&" as a mnemonic; outside texts show it as written.
QString trayMenuText(const std::string& text) { return QString::fromStdString(text).replace('&', "&&"); }

QIcon trayIconImage(const StatusMenuModel& model) {
    const auto mask = SymbolImages::image(model.symbolName(), trayIconPointSize, FontWeight::regular);
    if (!mask) return {};
    const auto ink = QGuiApplication::palette().color(QPalette::WindowText);
    const QImage tinted = SymbolImages::tinted(*mask, ink);
    QPixmap pixmap(tinted.size());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(model.isDimmed() ? trayDimmedOpacity : 1.0);
    painter.drawImage(0, 0, tinted);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace

TrayStatusItem::TrayStatusItem(PaletteEngineAPI& engine, StatusMenuModel::Describe describe,
                               std::function<void()> quit)
    : engine_(engine), describe_(std::move(describe)), quit_(std::move(quit)), menu_(std::make_unique<QMenu>()) {
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] { refresh_.menuOpened(); });
    QObject::connect(menu_.get(), &QMenu::aboutToHide, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!refresh_.menuClosed()) return;
        // Not now: the clicked item's action runs after the menu hides, and
        // its item must still exist then.
        QTimer::singleShot(0, [this, alive] {
            if (alive.lock() && !refresh_.isMenuOpen()) rebuildMenu();
        });
    });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        icon_->setContextMenu(menu_.get());
        // A left click opens the same menu.
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
        });
    } else {
        Log("app").error("no system tray: the hot key, `vexmoor show` and a second launch still reach the app");
    }
    observer_ = engine_.addObserver([this, alive = std::weak_ptr<bool>(alive_)](EngineChange change) {
        if (!alive.lock()) return;
        if (!change.isDisjoint({EngineChange::status(), EngineChange::execution(), EngineChange::settings()})) {
            refresh();
        }
    });
    refresh();
    if (icon_) icon_->show();
}

TrayStatusItem::~TrayStatusItem() {
    if (observer_) engine_.removeObserver(*observer_);
    if (icon_) icon_->hide();
}

bool TrayStatusItem::isShown() const { return icon_ && icon_->isVisible(); }

QMenu& TrayStatusItem::menu() { return *menu_; }

void TrayStatusItem::refresh() {
    const auto& settings = engine_.settings();
    auto model = StatusMenuModel::make(engine_.status(), settings.hotkey, settings.stopHotkey,
                                       engine_.sequence().has_value(), describe_);
    const auto redraw = refresh_.offer(std::move(model));
    if (redraw.icon) drawIcon(*refresh_.current());
    if (redraw.menu) rebuildMenu();
}

void TrayStatusItem::drawIcon(const StatusMenuModel& model) {
    if (!icon_) return;
    icon_->setIcon(trayIconImage(model));
    icon_->setToolTip(QString::fromStdString(model.toolTip()));
}

void TrayStatusItem::rebuildMenu() {
    const auto& model = refresh_.current();
    if (!model) return;
    menu_->clear();
    for (const auto& entry : statusMenuEntries(*model, describe_)) {
        if (entry.kind == StatusMenuEntry::Kind::separator) {
            menu_->addSeparator();
            continue;
        }
        QString text = QString(entry.indentation * 4, QChar(' ')) + trayMenuText(entry.title);
        if (!entry.keyText.empty()) text += '\t' + QString::fromStdString(entry.keyText);
        QAction* action = menu_->addAction(text);
        action->setEnabled(entry.isEnabled());
        if (!entry.action) continue;
        // The fix travels with the item: a click runs the fix of the line
        // this item stood below, whatever the engine says by then.
        QObject::connect(action, &QAction::triggered,
                         [this, kind = *entry.action, fix = entry.fix] { perform(kind, fix); });
    }
}

void TrayStatusItem::perform(StatusMenuAction action, const std::optional<EngineFix>& fix) {
    switch (action) {
        case StatusMenuAction::openPalette:
            if (const auto& handler = engine_.paletteRequestHandler()) handler(PaletteRequest::open(""));
            break;
        case StatusMenuAction::stopSequence: engine_.cancelSequence(); break;
        case StatusMenuAction::openSettings: engine_.perform(AppAction::openSettings); break;
        case StatusMenuAction::openSupport:
            engine_.perform(EngineFix::openSettings(std::string(SettingsTabID::support)));
            break;
        case StatusMenuAction::performFix:
            if (fix) engine_.perform(*fix);
            break;
        case StatusMenuAction::quit: quit_(); break;
    }
}

}  // namespace vexmoor
