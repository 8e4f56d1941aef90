// The app's own windows on the offscreen platform: the settings window's
// menu bar (the application menu and Edit) and the about window, with
// review images of the window as the app builds it, its open menus and the
// about window in both appearances (build/screenshots/app-*.png).
#include "Vexmoor/App/widgets/AboutDialog.hpp"
#include "Vexmoor/App/widgets/ApplicationMenuBar.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/widgets/SettingsTabViews.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"
#include "support/EventTurns.hpp"
#include "support/ReviewImages.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// The bar's top-level actions come in order: 0 is the application menu and 1 is Edit, as the tests
// below check.
QMenu* appMenu(QMenuBar& bar, int index) { return bar.actions().at(index)->menu(); }

// Returns the first item whose text matches exactly, or nullptr. Titles include the ellipsis
// character, as in "Settings…".
QAction* appMenuItem(QMenu& menu, const std::string& title) {
    for (QAction* action : menu.actions())
        if (action->text().toStdString() == title) return action;
    return nullptr;
}

// Whether each item of `menu` is on, by title, as the menu shows them.
std::map<std::string, bool> appMenuStates(QMenu& menu) {
    // The states are read between aboutToShow and aboutToHide, as when the menu opens, so anything
    // that refreshes on opening has run without the menu appearing. Separators are left out of the
    // map.
    Q_EMIT menu.aboutToShow();
    std::map<std::string, bool> states;
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) states[action->text().toStdString()] = action->isEnabled();
    Q_EMIT menu.aboutToHide();
    return states;
}

// A window with two text fields under the app's menu bar.
struct MenuBarRig {
    // Declared first so it exists before the two fields that take it as their parent. Qt deletes
    // those children with the window, so the raw pointers are never deleted here.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* readOnly = new QLineEdit("Fixed", &window);
    std::vector<ApplicationMenuAction> performed;
    // Read through the callback each time the menu opens, so a test can flip it between openings.
    bool paletteIsKey = false;
    QMenuBar* bar = nullptr;

    MenuBarRig() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(readOnly);
        readOnly->setReadOnly(true);
        bar = makeApplicationMenuBar(window, {.perform = [this](ApplicationMenuAction a) { performed.push_back(a); },
                                              .paletteIsKeyWindow = [this] { return paletteIsKey; }});
        layout->setMenuBar(bar);
        window.show();
        test::settleEvents();
    }
    // Opens Edit, triggers the titled item and closes Edit again, the way a user pick would.
    void edit(const std::string& title) {
        QMenu& menu = *appMenu(*bar, 1);
        Q_EMIT menu.aboutToShow();
        QAction* item = appMenuItem(menu, title);
        ASSERT_NE(item, nullptr) << title;
        item->trigger();
        Q_EMIT menu.aboutToHide();
    }
};

// Triggering Settings must reach perform. After paletteIsKey turns true, the next opening shows
// all three items off.
TEST(ApplicationMenuBarTest, TheApplicationMenuActsAndIsOffWhileThePaletteIsKey) {
    MenuBarRig rig;
    ASSERT_EQ(rig.bar->actions().size(), 2);
    EXPECT_EQ(rig.bar->actions().at(1)->text(), "Edit");
    QMenu& app = *appMenu(*rig.bar, 0);
    EXPECT_EQ(appMenuStates(app),
              (std::map<std::string, bool>{{"About Vexmoor", true}, {"Settings…", true}, {"Quit Vexmoor", true}}));
    appMenuItem(app, "Settings…")->trigger();
    EXPECT_EQ(rig.performed, std::vector<ApplicationMenuAction>{ApplicationMenuAction::settings});
    rig.paletteIsKey = true;
    EXPECT_EQ(appMenuStates(app),
              (std::map<std::string, bool>{{"About Vexmoor", false}, {"Settings…", false}, {"Quit Vexmoor", false}}));
}

// The Edit menu works on the text field that has the keyboard, and offers
// only what that field allows.
TEST(ApplicationMenuBarTest, TheEditMenuActsOnTheFocusedField) {
    MenuBarRig rig;
    QMenu& edit = *appMenu(*rig.bar, 1);
    // The clipboard is cleared so Paste starts off.
    QApplication::clipboard()->clear();
    const std::map<std::string, bool> allOff = {{"Undo", false}, {"Redo", false},  {"Cut", false},
                                                {"Copy", false}, {"Paste", false}, {"Select All", false}};
    rig.window.setFocus();
    EXPECT_EQ(appMenuStates(edit), allOff) << "no text field has the keyboard";

    rig.field->setFocus();
    rig.field->insert("Reverb");
    // After an insert with no selection, Undo and Select All are on. Cut and Copy are off because
    // nothing is selected, and Paste is off because the clipboard is empty.
    EXPECT_EQ(
        appMenuStates(edit),
        (std::map<std::string, bool>{
            {"Undo", true}, {"Redo", false}, {"Cut", false}, {"Copy", false}, {"Paste", false}, {"Select All", true}}));
    rig.edit("Select All");
    EXPECT_EQ(rig.field->selectedText(), "Reverb");
    rig.edit("Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), "Reverb");
    rig.edit("Cut");
    EXPECT_EQ(rig.field->text(), "");
    rig.edit("Undo");
    EXPECT_EQ(rig.field->text(), "Reverb");
    // Moves the cursor to the end without selecting, so Paste appends: "Reverb" + "Reverb".
    rig.field->end(false);
    rig.edit("Paste");
    EXPECT_EQ(rig.field->text(), "ReverbReverb");

    // A field that cannot change: copying only.
    rig.readOnly->setFocus();
    rig.readOnly->selectAll();
    const auto states = appMenuStates(edit);
    EXPECT_TRUE(states.at("Copy"));
    EXPECT_FALSE(states.at("Cut"));
    EXPECT_FALSE(states.at("Paste"));
    // Cut is off for a read-only field, and triggering it anyway must leave "Fixed" as it was.
    rig.edit("Cut");
    EXPECT_EQ(rig.readOnly->text(), "Fixed");
}

// --- Review images ---------------------------------------------------------

// The settings window as the app builds it: every tab and the app's menus.
struct AppSettingsWindowRig {
    // The members are built in order and the controller comes last, because its dependencies take
    // the members declared above it.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    settingskit::KitSystem system;
    settingskit::KitDefaults frames;
    RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
    SettingsWindowController controller{
        settingskit::windowDependencies(preview, windows, system, executor, frames, test::reviewFormatter())};

    AppSettingsWindowRig() {
        // The menu bar is set before show so the window is built with it. The palette is never key
        // here, so every application item is drawn on.
        controller.setMenuBar([](QWidget& window) {
            return makeApplicationMenuBar(
                window, {.perform = [](ApplicationMenuAction) {}, .paletteIsKeyWindow = [] { return false; }});
        });
        controller.show();
        test::settleEvents();
    }
    // The window closes and events settle before the members it uses are destroyed.
    ~AppSettingsWindowRig() {
        if (controller.window()) controller.window()->close();
        test::settleEvents();
    }
    // Dereferences the first QMenuBar found, so the window must exist and have a bar.
    QMenuBar& bar() { return *controller.window()->findChild<QMenuBar*>(); }
};

// The window with one of its menus open under its title in the menu bar.
QImage windowWithMenu(QWidget& window, QMenuBar& bar, int index) {
    QMenu& menu = *appMenu(bar, index);
    Q_EMIT menu.aboutToShow();
    menu.adjustSize();
    const QImage open = menu.grab().toImage();
    Q_EMIT menu.aboutToHide();
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect title = bar.actionGeometry(bar.actions().at(index));
    const QPoint at = bar.mapTo(&window, title.bottomLeft() + QPoint(0, 1));
    QPainter painter(&image);
    painter.fillRect(QRect(at + QPoint(3, 3), open.size()), QColor(0, 0, 0, 40));
    painter.drawImage(at, open);
    painter.end();
    return image;
}

// The settings rig is scoped so its window closes before the about dialog is shown. The about
// window needs credits from the resources folder, and the dialog is resized to fit before it is
// grabbed.
TEST(AppWindowsReviewImagesTest, SettingsWindowMenusAndAboutInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        const settingskit::ReviewAppearance shown(appearance);
        {
            AppSettingsWindowRig rig;
            QWidget& window = *rig.controller.window();
            test::saveReviewImage(window, "app-settings-window-" + suffix + ".png");
            test::saveReviewImage(windowWithMenu(window, rig.bar(), 0), "app-menu-" + suffix + ".png");
            test::saveReviewImage(windowWithMenu(window, rig.bar(), 1), "app-edit-menu-" + suffix + ".png");
        }
        const AboutContent about = AboutContent::ofThisBuild(test::sourcePath("resources"));
        ASSERT_TRUE(about.credits);
        QDialog* dialog = showAboutDialog(about);
        test::settleEvents();
        dialog->adjustSize();
        test::saveReviewImage(*dialog, "app-about-" + suffix + ".png");
        dialog->close();
        test::settleEvents();
    }
}

}  // namespace
}  // namespace vexmoor
