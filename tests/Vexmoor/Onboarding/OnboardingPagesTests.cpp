/*
 * Drives the onboarding model through a preview engine and checks what OnboardingPages builds from
 * it: the element list of each step, the headings and the footer. Each test makes a PagesRig whose
 * engine status is set before the model is created, then reads a page, which is rebuilt from the
 * model on every call. Asynchronous work such as installing the script or checking the connection
 * runs on the rig's manual executor. The test decides when that work advances, so it can read a
 * page while a held engine call is still pending.
 */
#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/RunUntilComplete.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "Vexmoor/Onboarding/AccessibilityWatching.hpp"
#include "Vexmoor/Onboarding/OnboardingModel.hpp"
#include "Vexmoor/Onboarding/OnboardingPages.hpp"
#include "Vexmoor/Settings/MenuMapCoverage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

using Kind = OnboardingElement::Kind;
using Style = OnboardingNote::Style;
using Step = OnboardingStep;

// Starts and stops nothing and never calls the callback, so the model learns about Accessibility
// only from the engine status the test sets.
class PagesIdleWatcher final : public AccessibilityWatching {
public:
    void start(std::function<void()>) override {}
    void stop() override {}
};

// Builds the status of a running host with major version 14 and fixed preference and script
// folders; a missing version leaves only the major number for the page, as in "Cubase 14 is
// running."
CubaseStatus pagesCubase(CubaseProduct product, std::optional<std::string> version, bool languageSupported = true) {
    CubaseStatus cubase;
    cubase.installation.product = product;
    cubase.installation.majorVersion = 14;
    cubase.installation.version = std::move(version);
    cubase.isLanguageSupported = languageSupported;
    cubase.preferencesDirectory = "/home/u/Library/Preferences/Cubase 14";
    cubase.scriptDirectory = "/home/u/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Vexmoor/Vexmoor";
    return cubase;
}

// Holds one preview engine and the model built on it; tests run the model's coroutines on executor
// and steer the engine directly, by holding a call, setting a failure or changing its status.
struct PagesRig {
    // The status goes into the engine before the model is made, so the model starts from it; the
    // formatter names no key and the last callback always answers false.
    explicit PagesRig(EngineStatus status = {}) {
        engine->setStatus(std::move(status));
        model = OnboardingModel::make(engine, std::make_shared<PagesIdleWatcher>(),
                                      KeyComboFormatter{[](std::uint16_t) { return std::nullopt; }},
                                      [] { return false; });
    }
    // Rebuilds the step's elements from the model's current state on each call, so a page taken
    // before a change stays as it was.
    std::vector<OnboardingElement> page(Step step) const { return OnboardingPages::elements(*model, step); }

    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    std::shared_ptr<OnboardingModel> model;
};

std::vector<Kind> pagesKinds(const std::vector<OnboardingElement>& page) {
    std::vector<Kind> kinds;
    for (const auto& element : page) kinds.push_back(element.kind);
    return kinds;
}

// Returns the first element of that kind or null; the pointer points into page and is only good
// while that vector lives, which is why tests find again after reassigning page.
const OnboardingElement* pagesFind(const std::vector<OnboardingElement>& page, Kind kind) {
    for (const auto& element : page)
        if (element.kind == kind) return &element;
    return nullptr;
}

// Collects the notes in page order; it dereferences note for every note element, so each such
// element must carry one.
std::vector<OnboardingNote> pagesNotes(const std::vector<OnboardingElement>& page) {
    std::vector<OnboardingNote> notes;
    for (const auto& element : page)
        if (element.kind == Kind::note) notes.push_back(*element.note);
    return notes;
}

// Each case sets the host status and Accessibility and checks the first line and the notes of the
// cubase step; with a running host the page has exactly the first line, a Preferences row, a
// Scripts row and then the notes.
TEST(OnboardingPagesTest, TheCubasePage) {
    const std::string english =
        "The selection, window and availability are only read from Cubase in English. Every command still runs.";
    struct Case {
        const char* name;
        std::optional<CubaseStatus> cubase;
        std::string first;
        std::vector<OnboardingNote> notes;
        // Defaults to notGranted, which still shows the language warning; among the cases only
        // unsupported drops it.
        AccessibilityStatus accessibility = AccessibilityStatus::notGranted;
    } cases[] = {
        {"cubase", pagesCubase(CubaseProduct::cubase, "14.0.20"), "Cubase 14.0.20 is running.", {}},
        {"nuendo", pagesCubase(CubaseProduct::nuendo, "13.0.1"), "Nuendo 13.0.1 is running.", {}},
        {"version unknown", pagesCubase(CubaseProduct::cubase, std::nullopt), "Cubase 14 is running.", {}},
        {"language unsupported", pagesCubase(CubaseProduct::cubase, "14.0.20", false), "Cubase 14.0.20 is running.",
         {{english, Style::warning}}},
        // Nothing is read from Cubase in any language there.
        {"language unsupported without Accessibility", pagesCubase(CubaseProduct::cubase, "14.0.20", false),
         "Cubase 14.0.20 is running.", {}, AccessibilityStatus::unsupported},
        {"not running", std::nullopt, "Cubase is not running.",
         {{"Open Cubase. This step is checked as soon as it is running.", Style::info}}},
    };
    for (const auto& c : cases) {
        EngineStatus status;
        status.cubase = c.cubase;
        status.accessibility = c.accessibility;
        const auto page = PagesRig(status).page(Step::cubase);
        ASSERT_FALSE(page.empty()) << c.name;
        EXPECT_EQ(page[0].text, c.first) << c.name;
        EXPECT_EQ(pagesNotes(page), c.notes) << c.name;
        if (c.cubase) {
            // Three fixed elements plus the notes leaves room for no other element, e.g. 3 + 1 = 4
            // when the language warning shows.
            ASSERT_EQ(page.size(), 3 + c.notes.size()) << c.name;
            EXPECT_EQ(page[1].text, "Preferences");
            EXPECT_EQ(page[1].value, c.cubase->preferencesDirectory.string());
            EXPECT_EQ(page[2].text, "Scripts");
            EXPECT_EQ(page[2].value, c.cubase->scriptDirectory.string());
        }
    }
}

// Follows the Install Script button through three states: no host running, installed, and an
// install that is held in the engine and then fails.
TEST(OnboardingPagesTest, TheScriptPageFollowsCubaseTheInstallAndItsError) {
    const OnboardingNote openFirst{"Open Cubase first: the script is made for the version that is running.",
                                   Style::info};
    {
        // A default rig has no host, so the button is disabled and the last note asks to open it
        // first.
        const auto page = PagesRig().page(Step::script);
        const auto* row = pagesFind(page, Kind::buttonRow);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->buttons[0].title, "Install Script");
        EXPECT_FALSE(row->buttons[0].isEnabled);
        EXPECT_EQ(pagesNotes(page).back(), openFirst);
    }
    // With the host running and the script installed the button offers a reinstall, is enabled and
    // leaves a single note.
    EngineStatus installed;
    installed.cubase = pagesCubase(CubaseProduct::cubase, "14.0.20");
    installed.script.isInstalled = true;
    PagesRig rig(installed);
    auto page = rig.page(Step::script);
    EXPECT_EQ(pagesFind(page, Kind::buttonRow)->buttons[0],
              (OnboardingButton{"Reinstall Script", OnboardingAction::installScript, true}));
    EXPECT_EQ(pagesNotes(page).size(), 1u);

    // While it runs: disabled with a progress indicator; its error after.
    rig.engine->hold(PreviewEngine::Call::installScript);
    // The failure is set while the call is held, so the install only fails once the test releases
    // it.
    rig.engine->setFailure(PreviewEngine::Call::installScript,
                           std::make_exception_ptr(EngineError::scriptGeneration("no room")));
    // The install is handed to the executor and its result kept in job; runUntilIdle then runs it
    // until it waits on the held call, which is when the page shows the disabled button with
    // progress.
    const auto job = spawnShared(rig.executor, rig.model->installScript());
    rig.executor.runUntilIdle();
    page = rig.page(Step::script);
    EXPECT_FALSE(pagesFind(page, Kind::buttonRow)->buttons[0].isEnabled);
    EXPECT_TRUE(pagesFind(page, Kind::buttonRow)->showsProgress);
    // Releasing lets the held call finish with the failure; the second runUntilIdle delivers it to
    // the model, whose error the page shows as a problem note after the existing one.
    rig.engine->release(PreviewEngine::Call::installScript);
    rig.executor.runUntilIdle();
    page = rig.page(Step::script);
    EXPECT_TRUE(pagesFind(page, Kind::buttonRow)->buttons[0].isEnabled);
    EXPECT_FALSE(pagesFind(page, Kind::buttonRow)->showsProgress);
    ASSERT_EQ(pagesNotes(page).size(), 2u);
    EXPECT_EQ(pagesNotes(page)[1].style, Style::problem);
    EXPECT_EQ(pagesNotes(page)[1].text, rig.model->installError());
}

// checkConnection against a host still waiting for the script leaves pingFailed set; the page then
// shows progress, an enabled check button and a warning under the buttons.
TEST(OnboardingPagesTest, TheConnectPage) {
    PagesRig waiting({.connection = ConnectionState::waitingForScript});
    runUntilComplete(waiting.executor, waiting.model->checkConnection());
    ASSERT_TRUE(waiting.model->pingFailed());
    auto page = waiting.page(Step::connect);
    EXPECT_EQ(pagesFind(page, Kind::statusRow)->text, "Waiting for Cubase to load the MIDI Remote script.");
    EXPECT_TRUE(pagesFind(page, Kind::statusRow)->showsProgress);
    EXPECT_TRUE(pagesFind(page, Kind::buttonRow)->buttons[0].isEnabled);
    EXPECT_EQ(pagesFind(page, Kind::buttonRow)->note,
              (OnboardingNote{"The script did not answer yet.", Style::warning}));

    // Connected: no progress, nothing to check, no stale warning.
    PagesRig connected({.connection = ConnectionState::waitingForScript});
    runUntilComplete(connected.executor, connected.model->checkConnection());
    // Changes only the connection of the engine's current status and tells the model through
    // engineDidChange, with no executor step in between.
    EngineStatus now = connected.engine->status();
    now.connection = ConnectionState::connected;
    connected.engine->setStatus(now);
    connected.model->engineDidChange(EngineChange::status());
    // pingFailed is still set, yet the connected page shows no warning, so the page follows the
    // connection and not the failed check alone.
    ASSERT_TRUE(connected.model->pingFailed());
    page = connected.page(Step::connect);
    EXPECT_EQ(pagesFind(page, Kind::statusRow)->text, "Connected to Cubase.");
    EXPECT_FALSE(pagesFind(page, Kind::statusRow)->showsProgress);
    EXPECT_FALSE(pagesFind(page, Kind::buttonRow)->buttons[0].isEnabled);
    EXPECT_EQ(pagesFind(page, Kind::buttonRow)->note, std::nullopt);
}

// Revoked access shows an explanation as secondary text, a row of two buttons and a note; granted
// shows two plain texts; a default status reads as not granted.
TEST(OnboardingPagesTest, TheAccessibilityPage) {
    PagesRig revoked({.accessibility = AccessibilityStatus::revoked});
    auto page = revoked.page(Step::accessibility);
    EXPECT_EQ(pagesKinds(page), (std::vector{Kind::text, Kind::text, Kind::buttonRow, Kind::note}));
    EXPECT_EQ(page[1].text,
              "Accessibility access was granted and is not any more, e.g. after a new signature. Grant it again.");
    EXPECT_TRUE(page[1].isSecondary);
    ASSERT_EQ(page[2].buttons.size(), 2u);
    EXPECT_EQ(page[2].buttons[0].title, "Request Access");
    EXPECT_EQ(page[2].buttons[1].title, "Open Accessibility Settings");

    PagesRig granted({.accessibility = AccessibilityStatus::granted});
    page = granted.page(Step::accessibility);
    EXPECT_EQ(pagesKinds(page), (std::vector{Kind::text, Kind::text}));
    EXPECT_EQ(page[1].text, "Accessibility access is granted.");
    EXPECT_FALSE(page[1].isSecondary);

    EXPECT_EQ(PagesRig().page(Step::accessibility)[1].text, "Accessibility access is not granted.");
}

// With Accessibility unsupported both steps shrink to one text element each, the footer offers
// Next instead of Skip, and the headings stop asking for access, unlike those of a default rig.
TEST(OnboardingPagesTest, WithoutAccessibilityBothOfItsStepsAreOneLineAndNoButton) {
    EngineStatus noAccess{.cubase = pagesCubase(CubaseProduct::cubase, "14.0.20"),
                          .accessibility = AccessibilityStatus::unsupported};
    PagesRig rig(noAccess);
    EXPECT_EQ(rig.page(Step::accessibility),
              (std::vector<OnboardingElement>{{.text = "Linux offers no Accessibility access to Cubase, so the selection "
                                                       "and the window in front stay unknown. Every command still runs."}}));
    EXPECT_EQ(rig.page(Step::menuMap),
              (std::vector<OnboardingElement>{{.text = "Linux offers no Accessibility access to Cubase's menus, so no "
                                                       "menu map can be built. Every command still runs."}}));
    rig.model->go(Step::accessibility);
    EXPECT_EQ(OnboardingPages::footer(*rig.model).forwardTitle, "Next") << "not available, nothing to skip";
    // Their headings name the steps without asking for what cannot be done.
    EXPECT_EQ(OnboardingPages::heading(*rig.model, Step::accessibility), "Accessibility");
    EXPECT_EQ(OnboardingPages::heading(*rig.model, Step::menuMap), "Menu map");
    EXPECT_EQ(OnboardingPages::heading(*rig.model, Step::hotkey), "Choose the palette shortcut");
    PagesRig offered;
    EXPECT_EQ(OnboardingPages::heading(*offered.model, Step::accessibility), "Allow Accessibility");
    EXPECT_EQ(OnboardingPages::heading(*offered.model, Step::menuMap), "Map Cubase's menus");
}

TEST(OnboardingPagesTest, TheShortcutPageShowsTheRegistrationProblemAndTheSaveError) {
    EngineStatus status;
    // One palette hotkey entry: a key code with the command flag, then false and -9878; the page
    // turns this entry into the recorder's problem text and adds no note.
    status.hotkeys = {{HotkeyStatus::Purpose::palette(), {35, KeyModifiers::command()}, false, -9878}};
    PagesRig rig(status);
    auto page = rig.page(Step::hotkey);
    const auto* recorder = pagesFind(page, Kind::hotkeyRecorder);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->problem, "Another app already uses this shortcut, so it does not work.");
    EXPECT_TRUE(pagesNotes(page).empty());

    // The save error is set on the engine before setHotkey, and the page shows the failed save
    // right away as one problem note, with no executor run.
    rig.engine->setSaveError(std::make_exception_ptr(PaletteError(PaletteErrorCode::catalogMissing)));
    rig.model->setHotkey({49, KeyModifiers::control()});
    page = rig.page(Step::hotkey);
    ASSERT_EQ(pagesNotes(page).size(), 1u);
    EXPECT_EQ(pagesNotes(page)[0].style, Style::problem);
}

// The page says when the shortcut works as the General tab's setting has
// it, and follows a change of the setting.
TEST(OnboardingPagesTest, TheShortcutPageFollowsTheShortcutsScope) {
    PagesRig rig;
    // The model is started before the settings change goes out through the engine's notify; the
    // connect test instead calls engineDidChange itself.
    rig.model->start();
    EXPECT_EQ(rig.page(Step::hotkey)[0].text, "The palette opens with this shortcut while Cubase is in front.");
    Settings settings = rig.engine->settings();
    settings.hotkeyScope = Settings::HotkeyScope::running;
    rig.engine->setSettings(settings);
    rig.engine->notify(EngineChange::settings());
    EXPECT_EQ(rig.page(Step::hotkey)[0].text, "The palette opens with this shortcut while Cubase is running.");
}

// Without a host the build button is disabled and a note sits between the text and the row; with a
// host and a map it offers an enabled rebuild and ends with the coverage line.
TEST(OnboardingPagesTest, TheMenuMapPagePrefersAFreshBuild) {
    PagesRig none;
    auto page = none.page(Step::menuMap);
    EXPECT_EQ(pagesFind(page, Kind::buttonRow)->buttons[0],
              (OnboardingButton{"Build Menu Map", OnboardingAction::buildMenuMap, false}));
    EXPECT_EQ(pagesKinds(page), (std::vector{Kind::text, Kind::note, Kind::buttonRow}));

    EngineStatus status;
    status.cubase = pagesCubase(CubaseProduct::cubase, "14.0.20");
    // 812 of 1024 is 79.3 %, shown as 79 %.
    status.menuMap = MenuMapStatus{.mappedCommands = 812, .totalCommands = 1024};
    PagesRig rig(status);
    page = rig.page(Step::menuMap);
    EXPECT_EQ(pagesFind(page, Kind::buttonRow)->buttons[0],
              (OnboardingButton{"Rebuild Menu Map", OnboardingAction::buildMenuMap, true}));
    EXPECT_EQ(page.back().text, "Menu paths for 812 of 1024 commands (79%).");

    // The preview engine's build counts an empty catalog: 0 of 0.
    runUntilComplete(rig.executor, rig.model->buildMenuMap());
    page = rig.page(Step::menuMap);
    EXPECT_EQ(page.back().text, "Menu paths for 0 of 0 commands (0%).");
}

// Shows mapped over total as a percentage rounded with halves away from zero: 1 of 8 is 12.5 %,
// shown as 13 %, and 1 of 200 is 0.5 %, shown as 1 %. One command takes the singular, and a zero
// or negative total gives 0 %.
TEST(OnboardingPagesTest, MenuMapCoverageRoundsHalvesAway) {
    struct Case {
        std::int64_t mapped, total;
        const char* text;
    } cases[] = {
        {812, 1024, "Menu paths for 812 of 1024 commands (79%)."},
        {1, 8, "Menu paths for 1 of 8 commands (13%)."},
        {1, 200, "Menu paths for 1 of 200 commands (1%)."},
        {1, 1, "Menu paths for 1 of 1 command (100%)."},
        {0, 0, "Menu paths for 0 of 0 commands (0%)."},
        {5, -1, "Menu paths for 5 of -1 commands (0%)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsText::menuMapCoverage({.mappedCommands = c.mapped, .totalCommands = c.total}), c.text);
}

// Checks the footer on a fresh rig moved to each step with go: the first flag is false only on the
// cubase step, Skip appears only while Accessibility is available but not granted, and Done with a
// true last flag only on the menu map.
TEST(OnboardingPagesTest, TheFooterFollowsTheStep) {
    struct Case {
        Step step;
        EngineStatus status;
        OnboardingFooter footer;
    } cases[] = {
        {Step::cubase, {}, {false, "Next", false}},
        {Step::script, {}, {true, "Next", false}},
        {Step::accessibility, {}, {true, "Skip", false}},
        {Step::accessibility, {.accessibility = AccessibilityStatus::granted}, {true, "Next", false}},
        {Step::hotkey, {}, {true, "Next", false}},
        {Step::menuMap, {}, {true, "Done", true}},
        {Step::accessibility, {.accessibility = AccessibilityStatus::unsupported}, {true, "Next", false}},
        {Step::menuMap, {.accessibility = AccessibilityStatus::unsupported}, {true, "Done", true}},
    };
    for (const auto& c : cases) {
        PagesRig rig(c.status);
        rig.model->go(c.step);
        EXPECT_EQ(OnboardingPages::footer(*rig.model), c.footer) << toString(c.step);
    }
}

}  // namespace
}  // namespace vexmoor
