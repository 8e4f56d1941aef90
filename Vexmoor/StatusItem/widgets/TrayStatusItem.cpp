#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"

#include "PaletteCore/Engine/PaletteEngineAPI.hpp"
#include "PaletteServices/System/Log.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace vexmoor {

namespace {

// Like a disabled button: the dimming is drawn into the pixmap, since a tray
// icon has no disabled look of its own.
constexpr double trayDimmedOpacity = 0.4;

// Menus read "&" as a mnemonic; outside texts show it as written.
QString trayMenuText(const std::string& text) { return QString::fromStdString(text).replace('&', "&&"); }

// The symbol drawn afresh for whatever size and scale the tray asks: it
// fills the shorter side of the slot and stands in its middle, where a
// fixed pixmap would sit small in a corner of a larger or scaled slot.
class TraySymbolEngine final : public QIconEngine {
public:
    TraySymbolEngine(std::string symbol, QColor ink, double opacity)
        : symbol_(std::move(symbol)), ink_(std::move(ink)), opacity_(opacity) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const int side = std::min(rect.width(), rect.height());
        if (side <= 0) return;
        // The masks are made at two pixels per point.
        const auto mask = SymbolImages::image(symbol_, side / 2.0, FontWeight::regular);
        if (!mask) return;
        QImage tinted = SymbolImages::tinted(*mask, ink_);
        tinted.setDevicePixelRatio(1);
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, tinted);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    // `size` comes in device pixels, already scaled.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new TraySymbolEngine(symbol_, ink_, opacity_); }

private:
    std::string symbol_;
    QColor ink_;
    double opacity_;
};

}  // namespace

QIcon TrayStatusItem::iconImage(const StatusMenuModel& model) {
    if (!SymbolImages::image(model.symbolName(), 8, FontWeight::regular)) return {};
    return QIcon(new TraySymbolEngine(std::string(model.symbolName()), QGuiApplication::palette().color(QPalette::WindowText),
                                      model.isDimmed() ? trayDimmedOpacity : 1.0));
}

TrayStatusItem::TrayStatusItem(PaletteEngineAPI& engine, StatusMenuModel::Describe describe,
                               std::function<void()> quit)
    : engine_(engine), describe_(std::move(describe)), quit_(std::move(quit)), menu_(std::make_unique<QMenu>()) {
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [this] {
        // The disabled lines are the status, read in the desktop's colours
        // as they are when the menu opens.
        AppStyle::readDisabledText(*menu_);
        refresh_.menuOpened();
    });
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
    icon_->setIcon(iconImage(model));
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
