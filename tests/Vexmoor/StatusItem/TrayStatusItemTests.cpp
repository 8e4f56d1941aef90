#include "Vexmoor/StatusItem/widgets/TrayStatusItem.hpp"

#include "PaletteCore/Engine/PreviewEngine.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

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
