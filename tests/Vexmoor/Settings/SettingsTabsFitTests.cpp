// Every tab of the settings window fits the window, in English and in
// Spanish, at the window's first size and at its smallest: no tab asks for
// more width than its share, no horizontal scroll bar shows, no box runs
// past the edge of what holds it, no sentence is cut (sentences wrap) and
// no field cuts its placeholder.
// Review images of every tab in Spanish (build/screenshots/*-es.png).
#include "Vexmoor/Settings/widgets/CommandsTab.hpp"
#include "Vexmoor/Settings/widgets/SettingsRootView.hpp"
#include "Vexmoor/Settings/widgets/SettingsWindowController.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Controls/RegularAppWindows.hpp"
#include "Vexmoor/Controls/widgets/ElidedLabel.hpp"
#include "Vexmoor/Controls/widgets/ItemSearchFieldView.hpp"
#include "Vexmoor/Settings/MacrosTabModel.hpp"
#include "Vexmoor/Settings/SettingsReviewImages.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "support/EventTurns.hpp"
#include "support/LearningTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Something in every section of every tab: favorites, hidden entries and
// aliases, a chain, a macro with a step of each kind, quick actions, Cubase
// running with an outdated script, what the palette learned. The names are
// short, so whatever is cut at these sizes is a sentence.
void stageFitEngine(PreviewEngine& preview, const UserMacro& macro) {
    Catalog catalog;
    catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {"Command+Z"}));
    catalog.commands.push_back(Command::make(2, {"Edit", "Redo"}, "Redo", {"Command+Shift+Z"}));
    catalog.commands.push_back(Command::make(3, {"File", "Save"}, "Save", {"Command+S"}));
    catalog.commands.push_back(Command::make(4, {"Transport", "Start"}, "Start", {}));
    catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
    catalog.plugins.push_back(Plugin::make("FX2", "Comp", "Maker", {"Fx", "Dynamics"}, PluginFormat::vst3));
    catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument"}, PluginFormat::vst3));
    preview.setCatalog(catalog);
    preview.setInsertSlotCount(8);

    Library library;
    library.favorites = {ItemRef::plugin("FX1"), ItemRef::command("Edit", "Undo")};
    library.hidden = {Library::HiddenEntry::category("Transport"),
                      Library::HiddenEntry::item(ItemRef::command("Edit", "Redo")),
                      Library::HiddenEntry::item(ItemRef::plugin("FX2"))};
    library.aliases[ItemRef::command("Edit", "Undo")] = {"back", "oops"};
    library.aliases[ItemRef::command("File", "Save")] = {"keep"};
    preview.setLibrary(library);
    preview.setChains({PluginChain{.id = UUID::random(), .name = "Vocals", .uids = {"FX1", "FX2"}}});
    preview.setMacros({macro});

    Settings settings;
    settings.hotkeyScope = Settings::HotkeyScope::running;
    const auto f6 = KeyCombo{.keyCode = 97, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
    const auto f7 = KeyCombo{.keyCode = 98, .modifiers = KeyModifiers::command() | KeyModifiers::control()};
    settings.quickActions = {
        QuickAction{.id = UUID::random(),
                    .hotkey = f6,
                    .action = QuickAction::Run{.ref = ItemRef::command("Edit", "Undo"), .times = 3}},
        QuickAction{.id = UUID::random(), .hotkey = f7, .action = QuickAction::OpenWithText{.text = "/p "}},
    };
    preview.setSettings(settings);

    preview.setStatus(settingskit::busyEngineStatus());

    std::vector<UsageEvent> events;
    std::int64_t seq = 0;
    for (const ItemRef& ref : {ItemRef::command("Edit", "Undo"), ItemRef::command("File", "Save")})
        for (int n = 0; n < 3; ++n) events.push_back(test::usage(++seq, ref));
    preview.setLearning(LearningModel(events));
    EngineStats stats;
    stats.hotkeyToKeyWindow = {6.2, 7.9};
    stats.hotkeyToResults = {31.0, 28.4};
    stats.keystrokeToResults = {2.1, 3.3};
    stats.physicalFootprintBytes = 92'274'688;
    preview.setStats(stats);
}

// The settings window as the app builds it, over the staged engine, made
// in the language in force.
struct FitRig {
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    settingskit::KitSystem system;
    settingskit::KitDefaults frames;
    RegularAppWindows windows{[](ActivationPolicy) {}, [] {}};
    UserMacro macro{
        .id = UUID::random(),
        .name = "Vocal prep",
        .steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 2), MacroStep::wait(250),
                  MacroStep::slot(SlotAction::toggleBypass, 2), MacroStep::plugin("FX1", PluginPlacement::ifEmpty(3))}};
    std::unique_ptr<SettingsWindowController> controller;

    explicit FitRig(const std::function<void(PreviewEngine&)>& restage = {}) {
        stageFitEngine(*preview, macro);
        if (restage) restage(*preview);
        controller = std::make_unique<SettingsWindowController>(
            settingskit::windowDependencies(preview, windows, system, executor, frames, test::reviewFormatter()));
        controller->show();
        test::settleEvents();
    }
    ~FitRig() {
        if (controller->window()) controller->window()->close();
        test::settleEvents();
    }
    SettingsModel& model() { return *controller->model(); }
    QWidget& window() { return *controller->window(); }
    QWidget& tab() { return *controller->rootView()->tabView(); }
};

// One state of one tab: the tab to show, what to change in the staged
// engine before the window opens, and what to do once the tab shows.
struct FitCase {
    const char* name;
    const char* tab;
    std::function<void(FitRig&)> prepare;
    std::function<void(PreviewEngine&)> restage;
};

const std::vector<FitCase>& fitCases() {
    static const std::vector<FitCase> cases = {
        {"general", "general", {}},
        {"palette", "palette", {}},
        {"commands", "commands", {}},
        // Nothing hidden and no aliases: the sentences that say so.
        {"commands-empty", "commands", {}, [](PreviewEngine& preview) { preview.setLibrary({}); }},
        {"commands-selected", "commands",
         [](FitRig& rig) {
             CommandsBrowserModel& browser = rig.model().commandsBrowser();
             browser.setCategory("Edit");
             browser.setSelection(CommandKey{"Edit", "Undo"});
             EXPECT_TRUE(browser.shownCommand());
         }},
        {"plugins", "plugins", {}},
        {"macros", "macros",
         [](FitRig& rig) {
             rig.model().macrosTab().requestSwitch(MacrosTabModel::PendingSwitch::macro(rig.macro.id));
             EXPECT_TRUE(rig.model().macrosTab().editor());
         }},
        {"quick-actions", "quickActions", {}},
        {"cubase", "cubase", {}},
        {"advanced", "advanced", {}},
        {"support", "support", {}},
    };
    return cases;
}

void showFitCase(FitRig& rig, const FitCase& c) {
    rig.controller->show(c.tab);
    test::settleEvents();
    ASSERT_EQ(rig.controller->rootView()->shownTab(), settingsTab(c.tab));
    if (c.prepare) {
        c.prepare(rig);
        test::settleEvents();
    }
}

std::string describe(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (auto* label = qobject_cast<const QLabel*>(&widget)) name += " “" + label->text().toStdString() + "”";
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) name += " “" + button->text().toStdString() + "”";
    return name;
}

int longestLine(const QLabel& label) {
    int widest = 0;
    for (const QString& line : label.text().split('\n'))
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    return widest;
}

// The width Qt gives a field's placeholder before cutting it with "…": the
// style's contents rectangle less the text margins and the two pixels Qt
// keeps free at either side. The app's fields hold no buttons or icons.
int placeholderRoom(const QLineEdit& field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QRect contents = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// What does not fit in `tab` as it is laid out, in words; empty when all
// of it fits.
std::vector<std::string> fitProblems(QWidget& tab) {
    std::vector<std::string> problems;
    const auto report = [&problems](const std::string& what, int need, int room) {
        problems.push_back(what + ": needs " + std::to_string(need) + ", has " + std::to_string(room));
    };
    if (tab.minimumSizeHint().width() > tab.width())
        report("the tab's minimum width", tab.minimumSizeHint().width(), tab.width());
    QList<QWidget*> widgets = tab.findChildren<QWidget*>();
    widgets.prepend(&tab);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&tab) && widget != &tab) continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            if (area->horizontalScrollBar()->isVisibleTo(area))
                problems.push_back("a horizontal scroll bar in " + describe(*area));
            auto* scroll = qobject_cast<QScrollArea*>(area);
            if (scroll && scroll->widget() && scroll->widget()->minimumSizeHint().width() > scroll->viewport()->width())
                report("the content of " + describe(*scroll), scroll->widget()->minimumSizeHint().width(),
                       scroll->viewport()->width());
        }
        // A box drawn past its holder's right edge loses that edge.
        if (widget != &tab) {
            const QRect place = widget->geometry();
            const int room = widget->parentWidget()->width();
            if (place.left() < 0 || place.right() >= room)
                report(describe(*widget) + " within its holder", place.right() + 1, room);
        }
        if (auto* elided = dynamic_cast<ElidedLabel*>(widget)) {
            if (elided->isElided()) problems.push_back("cut with “…”: " + elided->fullText().toStdString());
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width()))
                    report(describe(*label) + " wrapped, in height", label->heightForWidth(label->width()),
                           label->height());
            } else if (longestLine(*label) > label->contentsRect().width()) {
                report(describe(*label), longestLine(*label), label->contentsRect().width());
            }
        }
        // Checked whatever the field holds: emptied, it shows its placeholder.
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->placeholderText().isEmpty()) {
            const QString placeholder = field->placeholderText();
            const int room = placeholderRoom(*field);
            if (field->fontMetrics().elidedText(placeholder, Qt::ElideRight, room) != placeholder)
                report("the placeholder “" + placeholder.toStdString() + "” of a field",
                       static_cast<int>(std::ceil(QFontMetricsF(field->font()).horizontalAdvance(placeholder))), room);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            // A button of a fixed size (a stepper's) was sized for its text.
            const bool fixed = button->minimumWidth() == button->maximumWidth();
            const int need =
                fixed ? button->fontMetrics().horizontalAdvance(button->text()) : button->minimumSizeHint().width();
            if (button->width() < need) report(describe(*button), need, button->width());
        }
    }
    return problems;
}

std::string joinedProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& problem : problems) text += "\n  " + problem;
    return text;
}

TEST(SettingsTabsFitTest, EveryTabFitsTheWindowInEnglishAndSpanishAtItsFirstAndSmallestSize) {
    const QSize sizes[] = {{SettingsWindowController::defaultWidth, SettingsWindowController::defaultHeight},
                           SettingsRootView::minimumContentSize};
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        const settingskit::ShownLanguage language(spanish ? AppLanguage::spanish : AppLanguage::english);
        for (const FitCase& c : fitCases()) {
            SCOPED_TRACE(c.name);
            FitRig rig(c.restage);
            ASSERT_NO_FATAL_FAILURE(showFitCase(rig, c));
            for (const QSize& size : sizes) {
                SCOPED_TRACE(std::to_string(size.width()) + "×" + std::to_string(size.height()));
                rig.window().resize(size);
                test::settleEvents();
                ASSERT_EQ(rig.window().size(), size);
                QWidget& tab = rig.tab();
                EXPECT_EQ(tab.width(), settingskit::tabWidthInWindow(size.width()));
                const auto problems = fitProblems(tab);
                EXPECT_TRUE(problems.empty()) << joinedProblems(problems);
            }
        }
    }
}

// The checks see what they are meant to, and nothing in a pane where a
// sentence wraps in a layout that gives it the height it needs.
TEST(SettingsTabsFitTest, TheChecksFindWhatDoesNotFit) {
    const QString sentence = "No aliases yet. Select a command to add one, then another one.";
    struct Case {
        const char* name;
        std::function<void(QWidget& pane)> fill;
        const char* found;  // part of the problem reported; none: nothing is
    };
    const Case cases[] = {
        {"a sentence on one line", [&](QWidget& pane) { (new QLabel(sentence, &pane))->setGeometry(0, 0, 120, 20); },
         "needs"},
        {"a sentence cut with “…”",
         [&](QWidget& pane) { (new ElidedLabel(sentence, &pane))->setGeometry(0, 0, 120, 20); }, "cut with"},
        {"a wrapped sentence without the height it needs",
         [&](QWidget& pane) {
             auto* label = new QLabel(sentence, &pane);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 120, 20);
         },
         "wrapped, in height"},
        {"a box past the right edge", [](QWidget& pane) { (new QWidget(&pane))->setGeometry(100, 0, 120, 20); },
         "within its holder"},
        {"a scroll area that scrolls sideways",
         [](QWidget& pane) {
             auto* scroll = new QScrollArea(&pane);
             scroll->setGeometry(0, 0, 200, 100);
             auto* wide = new QWidget;
             wide->setMinimumSize(400, 50);
             scroll->setWidget(wide);
         },
         "horizontal scroll bar"},
        {"a field that cuts its placeholder",
         [&](QWidget& pane) {
             auto* field = new QLineEdit(&pane);
             field->setPlaceholderText(sentence);
             field->setGeometry(0, 0, 120, 24);
         },
         "placeholder"},
        {"a field that holds text and would cut its placeholder",
         [&](QWidget& pane) {
             auto* field = new QLineEdit("Undo", &pane);
             field->setPlaceholderText(sentence);
             field->setGeometry(0, 0, 120, 24);
         },
         "placeholder"},
        // At the width the item search field asks for, and a pixel less.
        {"a field just wide enough for its placeholder",
         [](QWidget& pane) {
             auto* field = new QLineEdit(&pane);
             field->setPlaceholderText("Search commands");
             field->setGeometry(0, 0, ItemSearchFieldView::widthShowingWhole("Search commands", pane), 24);
         },
         nullptr},
        {"a field a pixel too narrow for its placeholder",
         [](QWidget& pane) {
             auto* field = new QLineEdit(&pane);
             field->setPlaceholderText("Search commands");
             field->setGeometry(0, 0, ItemSearchFieldView::widthShowingWhole("Search commands", pane) - 1, 24);
         },
         "placeholder"},
        {"a sentence wrapped in a layout",
         [&](QWidget& pane) {
             auto* column = new QVBoxLayout(&pane);
             auto* label = new QLabel(sentence, &pane);
             label->setWordWrap(true);
             column->addWidget(label);
             column->addStretch(1);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget pane;
        pane.resize(200, 200);
        c.fill(pane);
        pane.show();
        test::settleEvents();
        const auto problems = fitProblems(pane);
        if (!c.found) {
            EXPECT_TRUE(problems.empty()) << joinedProblems(problems);
            continue;
        }
        EXPECT_NE(joinedProblems(problems).find(c.found), std::string::npos) << joinedProblems(problems);
    }
}

// --- Review images ----------------------------------------------------------

// The scroll area of `tab` with the most to scroll, scrolled to its end;
// false when nothing in the tab scrolls.
bool scrollToEnd(QWidget& tab) {
    QScrollBar* longest = nullptr;
    QList<QScrollArea*> areas = tab.findChildren<QScrollArea*>();
    if (auto* self = qobject_cast<QScrollArea*>(&tab)) areas.prepend(self);
    for (QScrollArea* area : areas)
        if (area->isVisibleTo(&tab) || area == &tab)
            if (!longest || area->verticalScrollBar()->maximum() > longest->maximum())
                longest = area->verticalScrollBar();
    if (!longest || longest->maximum() == 0) return false;
    longest->setValue(longest->maximum());
    test::settleEvents();
    return true;
}

// Each tab at the window's first size, and where it scrolls, scrolled to
// its end.
TEST(SettingsTabsFitReviewImagesTest, EveryTabInSpanishInBothAppearances) {
    const settingskit::ShownLanguage language(AppLanguage::spanish);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string suffix = appearance == Appearance::dark ? "dark" : "light";
        const settingskit::ReviewAppearance shown(appearance);
        for (const FitCase& c : fitCases()) {
            FitRig rig(c.restage);
            ASSERT_NO_FATAL_FAILURE(showFitCase(rig, c));
            const std::string name = std::string("settings-tab-") + c.name;
            test::saveReviewImage(rig.window(), name + "-" + suffix + "-es.png");
            if (scrollToEnd(rig.tab())) test::saveReviewImage(rig.window(), name + "-end-" + suffix + "-es.png");
        }
    }
}

}  // namespace
}  // namespace vexmoor
