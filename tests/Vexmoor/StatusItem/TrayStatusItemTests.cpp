#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"

#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "support/ReviewImages.hpp"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

std::string trayTestDescribe(const KeyCombo& combo) { return "#" + std::to_string(combo.keyCode); }

QAction* trayTestAction(QMenu& menu, const QString& text) {
    for (auto* action : menu.actions()) {
        if (action->text().trimmed() == text) return action;
    }
    return nullptr;
}

EngineStatus trayTestStatus(ConnectionState connection) {
    EngineStatus status;
    status.connection = connection;
    status.accessibility = AccessibilityStatus::granted;
    status.catalog.state = CatalogStatus::State::ok();
    return status;
}

TEST(TrayStatusItemTest, MenuItemsReachTheEngine) {
    PreviewEngine engine;
    engine.setStatus(trayTestStatus(ConnectionState::scriptNotInstalled));
    std::vector<PaletteRequest> requests;
    engine.setPaletteRequestHandler([&](const PaletteRequest& request) { requests.push_back(request); });
    int quits = 0;
    TrayStatusItem tray(engine, trayTestDescribe, [&] { ++quits; });

    QStringList texts;
    for (auto* action : tray.menu().actions()) texts << (action->isSeparator() ? "---" : action->text());
    EXPECT_EQ(texts.join("|").toStdString(),
              "Open Palette\t#35|---|The MIDI Remote script is not installed|    Install Script|---|"
              "Settings…\tCtrl+,|Support Vexmoor…|Quit Vexmoor\tCtrl+Q");

    trayTestAction(tray.menu(), "Open Palette\t#35")->trigger();
    trayTestAction(tray.menu(), "Install Script")->trigger();
    trayTestAction(tray.menu(), "Support Vexmoor…")->trigger();
    trayTestAction(tray.menu(), "Quit Vexmoor\tCtrl+Q")->trigger();
    EXPECT_EQ(requests, std::vector<PaletteRequest>{PaletteRequest::open("")});
    EXPECT_EQ(engine.performedFixes(),
              (std::vector<EngineFix>{EngineFix::installScript(), EngineFix::openSettings("support")}));
    // Quit goes through the app, which asks its open windows first; the
    // engine's own quit is not called behind its back.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(engine.performedActions().empty());
}

// The menu is open, the engine's problems change, the user clicks the fix
// under the line they were reading: that fix runs, and the menu catches up
// once it is closed.
TEST(TrayStatusItemTest, AClickAfterAChangeRunsTheFixItShowed) {
    PreviewEngine engine;
    engine.setStatus(trayTestStatus(ConnectionState::scriptNotInstalled));
    TrayStatusItem tray(engine, trayTestDescribe, [] {});
    auto& menu = tray.menu();

    Q_EMIT menu.aboutToShow();
    auto changed = trayTestStatus(ConnectionState::connected);
    changed.script.needsReload = true;
    engine.setStatus(changed);
    engine.notify(EngineChange::status());
    QAction* install = trayTestAction(menu, "Install Script");
    ASSERT_NE(install, nullptr) << "the open menu was rebuilt under the pointer";

    Q_EMIT menu.aboutToHide();
    install->trigger();
    EXPECT_EQ(engine.performedFixes(), std::vector<EngineFix>{EngineFix::installScript()});

    QCoreApplication::processEvents();
    EXPECT_EQ(trayTestAction(menu, "Install Script"), nullptr);
    EXPECT_NE(trayTestAction(menu, "Open MIDI Remote Manager"), nullptr);
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

// The drawn part of an image: the smallest rectangle holding every pixel
// that is not fully transparent.
QRect trayTestInk(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
    return ink;
}

// Trays ask for slots of many sizes, some not square, at any scale: the
// symbol fills the shorter side and stands in the middle of each.
TEST(TrayStatusItemTest, TheIconFillsAndCentresInAnySlot) {
    const auto model = StatusMenuModel::make(trayTestStatus(ConnectionState::connected), {}, {}, false,
                                             trayTestDescribe);
    const QIcon icon = TrayStatusItem::iconImage(model);
    ASSERT_FALSE(icon.isNull());
    for (const QSize slot : {QSize(16, 16), QSize(22, 22), QSize(24, 28), QSize(32, 24), QSize(48, 48)}) {
        for (const double scale : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::to_string(slot.width()) + "x" + std::to_string(slot.height()) + " at " +
                         std::to_string(scale));
            const QImage image = icon.pixmap(slot, scale).toImage().convertToFormat(QImage::Format_ARGB32);
            const QSize pixels(qRound(slot.width() * scale), qRound(slot.height() * scale));
            ASSERT_EQ(image.size(), pixels);
            const QRect ink = trayTestInk(image);
            ASSERT_FALSE(ink.isEmpty());
            const int shorter = std::min(pixels.width(), pixels.height());
            EXPECT_GE(std::max(ink.width(), ink.height()), shorter * 3 / 4);
            EXPECT_LE(std::abs(ink.left() - (pixels.width() - 1 - ink.right())), 2);
            EXPECT_LE(std::abs(ink.top() - (pixels.height() - 1 - ink.bottom())), 2);
        }
    }
}

}  // namespace
}  // namespace vexmoor

namespace vexmoor {
namespace {

// The disabled lines of the menu are its status, to be read: not in the
// desktop's faded colour of a disabled control, whose grey on Qt's own
// palette is (190,190,190) on white, under 2:1. Measured on the menu as
// drawn, under Qt's own palette and the review desktops'.
TEST(TrayStatusItemTest, TheStatusLinesReadLikeText) {
    const struct {
        const char* name;
        QPalette palette;
    } desktops[] = {
        {"Qt's own", QApplication::style()->standardPalette()},
        {"review light", settingskit::reviewPalette(Appearance::light)},
        {"review dark", settingskit::reviewPalette(Appearance::dark)},
    };
    // The application's palette comes back also when an assertion ends the test.
    const std::shared_ptr<void> restore(
        nullptr, [original = QApplication::palette()](void*) { QApplication::setPalette(original); });
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.name);
        QApplication::setPalette(desktop.palette);
        PreviewEngine engine;
        engine.setStatus(trayTestStatus(ConnectionState::waitingForScript));
        TrayStatusItem tray(engine, trayTestDescribe, [] {});
        QMenu& menu = tray.menu();
        menu.popup(QPoint(0, 0));
        QApplication::processEvents();
        const QImage drawn = menu.grab().toImage();
        QAction* line = nullptr;
        for (QAction* action : menu.actions())
            if (!action->isSeparator() && !action->isEnabled()) line = action;
        ASSERT_NE(line, nullptr);
        const QRect rect = menu.actionGeometry(line).intersected(drawn.rect());
        // The line's ground is its commonest colour, its text the one that
        // differs most from it.
        std::map<QRgb, int> counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) ++counts[drawn.pixel(x, y)];
        const QColor ground(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
        double ratio = 1;
        for (const auto& [pixel, count] : counts) ratio = std::max(ratio, test::contrastRatio(ground, QColor(pixel)));
        EXPECT_GE(ratio, 4.5) << "the status line on " << ground.name().toStdString();
        menu.hide();
    }
}

// The tray's icon and open menu in each state the user meets, one column
// each, both appearances: the script missing, waiting for it, an outdated
// one, a sequence running with its Stop, and a palette hot key another app
// holds.
TEST(TrayStatusItemTest, MenusOfEachStateInBothAppearances) {
    KeyCombo paletteKey{35, KeyModifiers::command() | KeyModifiers::shift() | KeyModifiers::control()};
    EngineStatus taken = trayTestStatus(ConnectionState::connected);
    taken.hotkeys.push_back({.purpose = HotkeyStatus::Purpose::palette(), .combo = paletteKey, .errorStatus = -9878});
    const struct {
        EngineStatus status;
        bool sequence;
    } states[] = {
        {trayTestStatus(ConnectionState::scriptNotInstalled), false},
        {trayTestStatus(ConnectionState::waitingForScript), false},
        {trayTestStatus(ConnectionState::scriptOutdated), false},
        {trayTestStatus(ConnectionState::connected), true},
        {taken, false},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const settingskit::ReviewAppearance shown(appearance);
        std::vector<QImage> columns;
        for (const auto& state : states) {
            PreviewEngine engine;
            engine.setStatus(state.status);
            Settings settings;
            settings.hotkey = paletteKey;
            engine.setSettings(settings);
            if (state.sequence) engine.setSequence(SequenceProgress{.title = "Drum Prep", .step = 2, .total = 4});
            const KeyComboFormatter formatter = test::reviewFormatter();
            TrayStatusItem tray(engine, [&](const KeyCombo& combo) { return formatter.display(combo); }, [] {});
            ASSERT_TRUE(tray.model());
            // Open, as a click on the icon opens it: the menu lays itself out.
            tray.menu().popup(QPoint(0, 0));
            QApplication::processEvents();
            const QImage menu = tray.menu().grab().toImage();
            tray.menu().hide();
            QImage column(std::max(menu.width(), 40), menu.height() + 40, QImage::Format_ARGB32_Premultiplied);
            column.fill(test::reviewWindowColor(appearance));
            QPainter painter(&column);
            TrayStatusItem::iconImage(*tray.model()).paint(&painter, QRect(8, 6, 24, 24));
            painter.drawImage(0, 40, menu);
            painter.end();
            columns.push_back(column);
        }
        // Three columns to a row.
        constexpr std::size_t perRow = 3;
        std::vector<int> widths(perRow, 0);
        std::vector<int> heights((columns.size() + perRow - 1) / perRow, 0);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            widths[i % perRow] = std::max(widths[i % perRow], columns[i].width());
            heights[i / perRow] = std::max(heights[i / perRow], columns[i].height());
        }
        int width = 16, height = 16;
        for (int w : widths) width += w + 16;
        for (int h : heights) height += h + 16;
        QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(test::reviewWindowColor(appearance));
        QPainter painter(&sheet);
        int y = 16;
        for (std::size_t row = 0; row < heights.size(); ++row) {
            int x = 16;
            for (std::size_t i = row * perRow; i < std::min(columns.size(), row * perRow + perRow); ++i) {
                painter.drawImage(x, y, columns[i]);
                x += widths[i % perRow] + 16;
            }
            y += heights[row] + 16;
        }
        painter.end();
        test::saveReviewImage(sheet, std::string("tray-menus-") + (appearance == Appearance::dark ? "dark" : "light") +
                                         ".png");
    }
}

}  // namespace
}  // namespace vexmoor
