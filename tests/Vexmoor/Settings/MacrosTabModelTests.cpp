/*
 * Drives the Macros settings tab through a SettingsModel built over a PreviewEngine, which a
 * FailingEngine wraps. Each rig stores two macros, one command and two plug-ins, and counts window
 * closes. Tests change the editor and request switches, and a dirty editor parks the switch until
 * resolvePendingSwitch or setPendingSwitch(nullopt) settles it. Failures are injected through
 * engine->failures by call name and observed in the banner and the stored macros. Async work runs
 * on a manual executor, where a held preview call can stay in flight. The last tests cover the
 * placement choices and step presentation helpers.
 */
#include "Vexmoor/Settings/MacrosTabModel.hpp"

#include "PaletteCore/Async/ManualExecutor.hpp"
#include "PaletteCore/Async/Spawn.hpp"
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "Vexmoor/Settings/MacroStepPresentation.hpp"
#include "Vexmoor/Settings/MacroValidation.hpp"
#include "Vexmoor/Settings/SettingsTestKit.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace vexmoor {
namespace {

using settingskit::FailingEngine;
using settingskit::KitSystem;
using Switch = MacrosTabModel::PendingSwitch;
using BannerKind = SettingsModel::Banner::Kind;

// Matches catalog command 1 and Drums' only step.
const CommandKey macrosUndo{"Edit", "Undo"};

// A settings model over the preview engine with two stored macros, an
// effect and an instrument in the catalog, and a close action that counts.
struct MacrosRig {
    // Spawned tasks advance only when runUntilIdle is called. Together with preview->hold, this
    // lets a test keep a run in flight.
    ManualExecutor executor;
    std::shared_ptr<PreviewEngine> preview = std::make_shared<PreviewEngine>();
    // failures maps an engine call name to the exception that call should throw. calls counts
    // invocations by name, as with "cancelMacroRecording".
    std::shared_ptr<FailingEngine> engine = std::make_shared<FailingEngine>(preview);
    KitSystem system;
    // Made only after the catalog and the macros are on the preview.
    std::shared_ptr<SettingsModel> model;
    UserMacro drums{.id = UUID::random(), .name = "Drums", .steps = {MacroStep::item(ItemRef::command(macrosUndo), 1)}};
    // Drums has one Undo step and Bass one 200 ms wait, so a test can tell the two apart by step
    // count or kind.
    UserMacro bass{.id = UUID::random(), .name = "Bass", .steps = {MacroStep::wait(200)}};
    // Raised by the close-window callback. The close-guard cases compare it to the expected count.
    int closes = 0;

    // FX1 sits under "Fx" and SYN1 under "Instrument". The plug-in placement tests depend on
    // telling an effect from an instrument.
    MacrosRig() {
        Catalog catalog;
        catalog.commands.push_back(Command::make(1, {"Edit", "Undo"}, "Undo", {}));
        catalog.plugins.push_back(Plugin::make("FX1", "Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3));
        catalog.plugins.push_back(Plugin::make("SYN1", "Synth", "Maker", {"Instrument", "Synth"}, PluginFormat::vst3));
        preview->setCatalog(catalog);
        preview->setMacros({drums, bass});
        model = SettingsModel::make(engine, system.make(), KeyComboFormatter{});
        model->setCloseWindow([this] { ++closes; });
    }
    // The close-guard test expects existingTabModel to report no Macros tab until this is first
    // called.
    MacrosTabModel& tab() { return model->macrosTab(); }
    // The engine stores a saved macro at the end of its list.
    const UserMacro& stored(const UUID& id) const {
        // Searches the model's macros by id. An absent id throws, so the test fails instead of
        // reading stale data.
        for (const UserMacro& m : model->macros())
            if (m.id == id) return m;
        throw std::out_of_range("no such macro");
    }
    // Returns an empty string when no banner is up.
    std::string bannerText() const { return model->banner() ? model->banner()->text : ""; }
    // Spawns the task and drains the executor. A call held in the preview leaves the task
    // suspended until it is released.
    void run(Task<void> work) {
        spawn(executor, std::move(work));
        executor.runUntilIdle();
    }
    // The palette or this tab recorded these steps so far.
    void record(std::vector<MacroStep> steps) {
        // The steps are set first and the model is told second, so the model sees the new
        // recording state when it handles the change.
        preview->setRecordingSteps(std::move(steps));
        model->engineDidChange(EngineChange::recording());
    }
};

TEST(MacrosTabModelTest, SwitchingWithUnsavedChangesWaitsForTheAnswer) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // nothing: the dialog was dismissed
        std::string editorName;
        std::string storedDrums;
        bool pendingLeft;
    } cases[] = {
        {"save stores, then switches", true, "Bass", "Drums 2", false},
        {"discard switches and keeps the stored macro", false, "Bass", "Drums", false},
        {"dismissing keeps the editor", std::nullopt, "Drums 2", "Drums", false},
    };
    // Each case gets a new rig, so saved renames do not leak between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacrosRig rig;
        MacrosTabModel& tab = rig.tab();
        // A clean editor switches at once, with no pending switch.
        tab.requestSwitch(Switch::macro(rig.drums.id));
        ASSERT_EQ(tab.editor()->name(), "Drums");
        // A clean editor switches at once.
        tab.requestSwitch(Switch::macro(rig.bass.id));
        EXPECT_EQ(tab.editor()->name(), "Bass");
        tab.requestSwitch(Switch::macro(rig.drums.id));

        // The rename dirties the editor, so the next switch waits for an answer. With save it
        // stores "Drums 2" and moves on, with discard it moves on unsaved, and with dismissal both
        // the edit and the editor stay.
        tab.editor()->setName("Drums 2");
        tab.requestSwitch(Switch::macro(rig.bass.id));
        EXPECT_EQ(tab.pendingSwitch(), Switch::macro(rig.bass.id));
        EXPECT_EQ(tab.editor()->name(), "Drums 2");
        if (c.answer)
            tab.resolvePendingSwitch(*c.answer);
        else
            tab.setPendingSwitch(std::nullopt);
        EXPECT_EQ(tab.pendingSwitch().has_value(), c.pendingLeft);
        EXPECT_EQ(tab.editor()->name(), c.editorName);
        EXPECT_EQ(rig.stored(rig.drums.id).name, c.storedDrums);
    }
}

TEST(MacrosTabModelTest, SaveStoresOrReportsAndDropsTheWaitingSwitch) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    tab.requestSwitch(Switch::newMacro());
    // A new macro with no steps and no name cannot be saved.
    EXPECT_FALSE(tab.canSave());
    tab.add(ItemRef::command(macrosUndo));
    tab.editor()->setName("  Undo twice\t");
    ASSERT_TRUE(tab.canSave());
    // The name is trimmed before saving: "  Undo twice\t" is stored and bannered as "Undo twice",
    // and added at the end of the list.
    EXPECT_TRUE(tab.save());
    EXPECT_EQ(rig.bannerText(), "Saved the macro “Undo twice”.");
    EXPECT_FALSE(tab.editor()->isNew());
    EXPECT_FALSE(tab.editor()->isDirty());
    ASSERT_EQ(rig.model->macros().size(), 3u);
    EXPECT_EQ(rig.model->macros().back().name, "Undo twice");

    // A blank name blocks the save the user answered with.
    tab.editor()->setName(" ");
    tab.requestSwitch(Switch::macro(rig.bass.id));
    // Answering "save" with a blank name drops the waiting switch, keeps the editor, and shows the
    // emptyName text as a failure banner.
    tab.resolvePendingSwitch(true);
    EXPECT_FALSE(tab.pendingSwitch());
    EXPECT_EQ(tab.editor()->name(), " ");
    EXPECT_EQ(rig.model->banner()->kind, BannerKind::failure);
    EXPECT_EQ(rig.bannerText(), MacroProblem::emptyName().text());

    // The engine refuses: reported, the editor keeps its edits.
    tab.editor()->setName("Renamed");
    // A timeout from saveMacro makes save() return false and shows the matching error text. The
    // editor stays dirty and the stored macro keeps its old name.
    rig.engine->failures["saveMacro"] = std::make_exception_ptr(PaletteError(PaletteErrorCode::timeout));
    EXPECT_FALSE(tab.save());
    EXPECT_EQ(rig.bannerText(), SettingsText::error(PaletteErrorCode::timeout));
    EXPECT_TRUE(tab.editor()->isDirty());
    EXPECT_EQ(rig.model->macros().back().name, "Undo twice");
}

TEST(MacrosTabModelTest, MissingAndHiddenStepsDoNotBlockSaving) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    tab.requestSwitch(Switch::macro(rig.drums.id));
    // An unknown command is missing, yet the name is fine, so saving is still allowed.
    tab.add(ItemRef::command("Edit", "Gone"));
    EXPECT_TRUE(tab.canSave());
    EXPECT_TRUE(tab.hasMissingSteps(tab.editor()->macro()));
    // hasMissingSteps checks whatever macro it is given, here the editor's copy and the stored
    // Drums.
    EXPECT_FALSE(tab.hasMissingSteps(rig.drums));
    EXPECT_TRUE(tab.save());
    tab.editor()->setName("");
    EXPECT_FALSE(tab.canSave());
}

TEST(MacrosTabModelTest, DuplicateStoresACopyNamedAfterTheOriginal) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    // Duplicating appends " copy" to the source name, stores the copy at once with a new id, and
    // opens it clean.
    tab.duplicate(rig.drums);
    ASSERT_TRUE(tab.editor());
    EXPECT_EQ(tab.editor()->name(), "Drums copy");
    EXPECT_NE(tab.editor()->id(), rig.drums.id);
    EXPECT_EQ(tab.editor()->steps().size(), 1u);
    EXPECT_FALSE(tab.editor()->isDirty());
    // Copying the copy appends the suffix again. Two duplicates bring the store to four macros.
    tab.duplicate(rig.model->macros().back());
    EXPECT_EQ(tab.editor()->name(), "Drums copy copy");
    EXPECT_EQ(rig.model->macros().size(), 4u);

    // Unsaved edits park the copy; Save stores them first so the copy has them.
    tab.requestSwitch(Switch::macro(rig.bass.id));
    tab.editor()->setName("Bass 2");
    // The dirty Bass editor parks the duplicate as a pending switch. Saving first stores "Bass 2",
    // so the copy is named from the saved name.
    tab.duplicate(rig.bass);
    EXPECT_EQ(tab.pendingSwitch(), Switch::duplicate(rig.bass.id));
    tab.resolvePendingSwitch(true);
    EXPECT_EQ(tab.editor()->name(), "Bass 2 copy");

    // A refused copy leaves the editor as it was.
    rig.engine->failures["saveMacro"] = std::make_exception_ptr(PersistenceError::io(
        "write", "/home/u/.local/share/Vexmoor/.macros.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", ENOSPC));
    // A full disk on saveMacro shows the disk-full banner, and the editor stays on the last copy.
    tab.duplicate(rig.drums);
    EXPECT_EQ(tab.editor()->name(), "Bass 2 copy");
    EXPECT_EQ(rig.bannerText(), "Vexmoor could not save the macros: the disk is full.");
    // A macro that is gone gives no copy.
    tab.duplicate(UserMacro{.id = UUID::random(), .name = "Gone"});
    EXPECT_EQ(tab.editor()->name(), "Bass 2 copy");
}

TEST(MacrosTabModelTest, DeleteAndRevertCloseOnlyTheirEditor) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    tab.requestSwitch(Switch::macro(rig.drums.id));
    // remove() clears the pending-deletion mark. Removing a macro other than the one being edited
    // keeps that editor open.
    tab.setMacroPendingDeletion(rig.bass);
    tab.remove(rig.bass);
    EXPECT_FALSE(tab.macroPendingDeletion());
    EXPECT_EQ(tab.editor()->name(), "Drums");
    EXPECT_EQ(rig.model->macros().size(), 1u);

    // A failed deletion is reported and treated as done for the editor.
    rig.engine->failures["deleteMacro"] =
        std::make_exception_ptr(PersistenceError::readOnly("/home/u/.local/share/Vexmoor/macros.json"));
    // Even when deleteMacro fails read-only, the deleted macro's editor closes and the banner
    // explains the failure.
    tab.remove(rig.drums);
    EXPECT_FALSE(tab.editor());
    EXPECT_EQ(rig.bannerText(),
              "Vexmoor cannot change the macros: its file comes from a newer version of Vexmoor or cannot be read.");

    MacrosRig other;
    MacrosTabModel& second = other.tab();
    second.requestSwitch(Switch::macro(other.drums.id));
    second.editor()->setName("Changed");
    // revert restores the stored name. On a new macro, revert closes the editor.
    second.revert();
    EXPECT_EQ(second.editor()->name(), "Drums");
    second.requestSwitch(Switch::newMacro());
    second.revert();
    EXPECT_FALSE(second.editor());
    // An id no macro has closes the editor.
    second.requestSwitch(Switch::macro(other.drums.id));
    // Switching to an id no macro has closes the editor instead of leaving it on Drums.
    second.switchTo(Switch::macro(UUID::random()));
    EXPECT_FALSE(second.editor());
}

// Each case expects one run of the stored macro, by reference, once, with no placement and a CLI
// origin. The banner follows the outcome, a cancellation counts as a success banner, and no job is
// left running.
TEST(MacrosTabModelTest, TestRunsTheStoredMacroOnceAndBannersTheOutcome) {
    struct Case {
        const char* name;
        ExecutionOutcome outcome;
        BannerKind kind;
        std::string text;
    } cases[] = {
        {"done", ExecutionOutcome::Done{}, BannerKind::success, "“Drums” ran."},
        {"failed", ExecutionOutcome::Failed{PaletteErrorCode::noTrack, "detail"}, BannerKind::failure,
         SettingsText::error(PaletteErrorCode::noTrack)},
        {"cancelled", ExecutionOutcome::Cancelled{}, BannerKind::success, "Cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacrosRig rig;
        rig.preview->setRunOutcome(c.outcome);
        MacrosTabModel& tab = rig.tab();
        tab.requestSwitch(Switch::macro(rig.drums.id));
        rig.run(tab.test());
        ASSERT_EQ(rig.preview->runs().size(), 1u);
        const ExecutionRequest& request = rig.preview->runs().front();
        EXPECT_EQ(request.ref, ItemRef::macro(rig.drums.id));
        EXPECT_EQ(request.times, 1);
        EXPECT_FALSE(request.placement);
        EXPECT_EQ(request.origin, ExecutionRequest::Origin::cli());
        EXPECT_EQ(rig.model->banner()->kind, c.kind);
        EXPECT_EQ(rig.bannerText(), c.text);
        EXPECT_TRUE(rig.model->runningJobs().empty());
    }
}

TEST(MacrosTabModelTest, TestDoesNothingForUnsavedWorkOrWhileOneRuns) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    tab.requestSwitch(Switch::newMacro());
    // Neither a new macro nor one with unsaved edits is run.
    rig.run(tab.test());
    tab.switchTo(Switch::macro(rig.drums.id));
    tab.editor()->setName("Dirty");
    rig.run(tab.test());
    EXPECT_TRUE(rig.preview->runs().empty());

    tab.editor()->revert();
    // With run held, the first test stays in flight. The second call while it runs starts nothing,
    // so runs stays at 1 after release.
    rig.preview->hold(PreviewEngine::Call::run);
    rig.run(tab.test());
    rig.run(tab.test());
    EXPECT_EQ(rig.model->runningJobs(), std::set{SettingsModel::Job::testMacro});
    // The banner names the macro tested, though the editor moved on.
    tab.switchTo(Switch::macro(rig.bass.id));
    ASSERT_TRUE(rig.preview->release(PreviewEngine::Call::run));
    rig.executor.runUntilIdle();
    EXPECT_EQ(rig.preview->runs().size(), 1u);
    // The banner uses the name of the macro that ran, captured when the test started.
    EXPECT_EQ(rig.bannerText(), "“Drums” ran.");
    EXPECT_TRUE(rig.model->runningJobs().empty());
}

TEST(MacrosTabModelTest, RecordingFromTheTab) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    // Without an editor, starting a recording does nothing.
    tab.startRecordingHere();  // no editor
    EXPECT_FALSE(rig.preview->recordingSteps());

    tab.requestSwitch(Switch::macro(rig.drums.id));
    tab.editor()->setSelection(std::nullopt);
    tab.startRecordingHere();
    EXPECT_TRUE(tab.isRecordingHere());
    EXPECT_FALSE(tab.hasUnsavedWork());  // nothing recorded yet
    rig.record({MacroStep::wait(100), MacroStep::slot(SlotAction::clear, 2)});
    EXPECT_TRUE(tab.hasUnsavedWork());
    // Finishing appends the recorded wait and slot after Drums' Undo, for 3 steps. It cancels the
    // engine's recording once and selects the last step appended.
    tab.finishRecordingHere();
    EXPECT_FALSE(tab.ownsRecording());
    EXPECT_EQ(rig.engine->calls["cancelMacroRecording"], 1);
    ASSERT_EQ(tab.editor()->steps().size(), 3u);
    EXPECT_EQ(tab.editor()->steps()[2].step, MacroStep::slot(SlotAction::clear, 2));
    EXPECT_EQ(tab.editor()->selection(), tab.editor()->steps()[2].id);

    // Started in the palette: this tab cannot record, nor end it on a switch.
    tab.revert();
    // A recording the tab did not start counts as running elsewhere. The tab neither takes it over
    // nor stops it when switching.
    rig.record({});
    tab.startRecordingHere();
    EXPECT_TRUE(tab.isRecordingElsewhere());
    EXPECT_FALSE(tab.ownsRecording());
    tab.switchTo(Switch::macro(rig.bass.id));
    EXPECT_TRUE(rig.preview->recordingSteps());
    // The palette stops it; a stale flag would be cleared the same way.
    rig.record({});
    // No recording steps at all means no recording, so the elsewhere flag clears.
    rig.preview->setRecordingSteps(std::nullopt);
    rig.model->engineDidChange(EngineChange::recording());
    EXPECT_FALSE(tab.isRecordingElsewhere());
}

TEST(MacrosTabModelTest, ASwitchWithRecordedStepsSavesWithoutThem) {
    MacrosRig rig;
    MacrosTabModel& tab = rig.tab();
    tab.requestSwitch(Switch::macro(rig.drums.id));
    tab.startRecordingHere();
    rig.record({MacroStep::wait(100)});
    tab.editor()->setName("Drums 2");
    tab.requestSwitch(Switch::macro(rig.bass.id));
    // Saving for a switch stores only the editor's own steps, so Drums keeps 1 step. The recording
    // is cancelled and released.
    tab.resolvePendingSwitch(true);
    EXPECT_EQ(rig.stored(rig.drums.id).steps.size(), 1u);
    EXPECT_FALSE(rig.preview->recordingSteps());
    EXPECT_FALSE(tab.ownsRecording());
    EXPECT_EQ(tab.editor()->name(), "Bass");
}

// The question comes from closing the window or from a Quit of the app:
// the answer closes the window, or carries the quit on, or neither when the
// save cannot go through.
TEST(MacrosTabModelTest, TheCloseGuardAsksAndTheAnswerSettlesIt) {
    struct Case {
        const char* name;
        bool quit;  // a Quit asked, not the window's close
        bool startNew;
        bool answerSave;
        bool diskRefuses;
        int closes;
        int quits;
        std::size_t storedSteps;  // of Drums, or the editor's with a new macro
    } cases[] = {
        {"save keeps the recorded steps and closes", false, false, true, false, 1, 0, 2},
        {"discard cancels the recording and closes", false, false, false, false, 1, 0, 1},
        {"an unnamed new macro stops at its problem", false, true, true, false, 0, 0, 1},
        {"quit: save keeps the recorded steps and quits", true, false, true, false, 0, 1, 2},
        {"quit: discard cancels the recording and quits", true, false, false, false, 0, 1, 1},
        {"quit: an unnamed new macro stops at its problem", true, true, true, false, 0, 0, 1},
        {"quit: a save the disk refuses neither closes nor quits", true, false, true, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacrosRig rig;
        int quits = 0;
        // A quit passes a continuation that counts quits. A window close has none and relies on
        // the close callback.
        const auto guard = [&] {
            return c.quit ? rig.model->shouldCloseForQuit([&quits] { ++quits; }) : rig.model->shouldClose();
        };
        // With no Macros tab yet, the guard allows closing and does not create the tab.
        EXPECT_TRUE(guard());
        EXPECT_FALSE(rig.model->existingTabModel(SettingsTab::macros));

        MacrosTabModel& tab = rig.tab();
        tab.requestSwitch(c.startNew ? Switch::newMacro() : Switch::macro(rig.drums.id));
        tab.startRecordingHere();
        // A recording with nothing recorded does not hold the close. A true answer means the
        // caller quits itself, so the continuation is not called.
        EXPECT_TRUE(guard());  // nothing recorded yet
        EXPECT_EQ(quits, 0) << "nothing held it: the caller quits";
        rig.record({MacroStep::wait(300)});
        rig.model->setSelectedTab(SettingsTab::general);
        // Asking twice changes nothing more. The Macros tab is selected again, and the pending
        // switch records whether a quit or a close asked.
        EXPECT_FALSE(guard());
        EXPECT_FALSE(guard());
        EXPECT_EQ(rig.model->selectedTab(), SettingsTab::macros);
        EXPECT_EQ(tab.pendingSwitch(), c.quit ? Switch::quit() : Switch::close());

        if (c.diskRefuses)
            rig.engine->failures["saveMacro"] = std::make_exception_ptr(PersistenceError::io(
                "write", "/home/u/.local/share/Vexmoor/.macros.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", ENOSPC));
        // Unlike a switch, saving here keeps the recorded wait, which gives Drums 2 steps.
        // Discarding cancels the recording and leaves 1.
        tab.resolvePendingSwitch(c.answerSave);
        EXPECT_EQ(rig.closes, c.closes);
        EXPECT_EQ(quits, c.quits);
        EXPECT_FALSE(tab.pendingSwitch());
        EXPECT_FALSE(rig.preview->recordingSteps());
        if (c.startNew) {
            // The unnamed new macro fails on its name, yet its editor keeps the one recorded step
            // and the recording still ends.
            EXPECT_EQ(tab.editor()->steps().size(), c.storedSteps);
            EXPECT_EQ(rig.bannerText(), MacroProblem::emptyName().text());
        } else if (c.diskRefuses) {
            EXPECT_EQ(rig.bannerText(), "Vexmoor could not save the macros: the disk is full.");
            // The refused save keeps Undo plus the recorded wait in the dirty editor, while the
            // stored Drums keeps its single step.
            EXPECT_EQ(tab.editor()->steps().size(), 2u) << "the recorded step stays in the editor, unsaved";
            EXPECT_TRUE(tab.editor()->isDirty());
            EXPECT_EQ(rig.stored(rig.drums.id).steps.size(), c.storedSteps);
        } else {
            EXPECT_EQ(rig.stored(rig.drums.id).steps.size(), c.storedSteps);
        }
    }
}

TEST(MacrosTabModelTest, EditOpensTheMacroUnlessEditsWait) {
    MacrosRig rig;
    // Editing a command neither opens nor creates the Macros tab.
    rig.model->edit(ItemRef::command(macrosUndo));
    EXPECT_FALSE(rig.model->existingTabModel(SettingsTab::macros));
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::general);

    rig.model->edit(ItemRef::macro(rig.drums.id));
    MacrosTabModel& tab = rig.tab();
    EXPECT_EQ(rig.model->selectedTab(), SettingsTab::macros);
    EXPECT_EQ(tab.editor()->name(), "Drums");
    tab.editor()->setName("Drums 2");
    // Asking for the macro that is already open parks nothing. Another macro parks a switch behind
    // the edits.
    rig.model->edit(ItemRef::macro(rig.drums.id));  // already open
    EXPECT_FALSE(tab.pendingSwitch());
    rig.model->edit(ItemRef::macro(rig.bass.id));
    EXPECT_EQ(tab.pendingSwitch(), Switch::macro(rig.bass.id));
    EXPECT_EQ(tab.editor()->name(), "Drums 2");
}

TEST(MacrosTabModelTest, AddedPluginsTakeTheirPlacement) {
    struct Case {
        const char* name;
        ItemRef ref;
        Settings::PluginTarget target;
        MacroStep step;
    } cases[] = {
        {"instrument", ItemRef::plugin("syn1"), Settings::PluginTarget::firstGap,
         MacroStep::plugin("syn1", PluginPlacement::ifEmpty(0))},
        {"effect after last", ItemRef::plugin("FX1"), Settings::PluginTarget::afterLast,
         MacroStep::plugin("FX1", PluginPlacement::afterLast())},
        {"effect first gap", ItemRef::plugin("FX1"), Settings::PluginTarget::firstGap,
         MacroStep::plugin("FX1", PluginPlacement::firstGap())},
        {"command", ItemRef::command(macrosUndo), Settings::PluginTarget::firstGap,
         MacroStep::item(ItemRef::command(macrosUndo), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacrosRig rig;
        // The default target only decides where an effect goes. An instrument always goes to the
        // instrument slot, ifEmpty(0). The lowercase "syn1" is kept in the step exactly as given.
        rig.model->writeSettings([&](Settings& s) { s.plugins.defaultTarget = c.target; });
        MacrosTabModel& tab = rig.tab();
        // With no editor open, add does nothing.
        tab.add(c.ref);  // no editor: nothing
        tab.requestSwitch(Switch::newMacro());
        tab.add(c.ref);
        ASSERT_EQ(tab.editor()->steps().size(), 1u);
        EXPECT_EQ(tab.editor()->steps().front().step, c.step);
    }
}

TEST(PlacementChoicesTest, ListSelectionStepperAndPicks) {
    using Choice = PlacementChoices::Choice;
    struct Case {
        const char* name;
        PluginPlacement placement;
        bool instrument;
        bool instrumentList;
        Choice selected;
        bool stepper;
        std::int64_t slot;
        PluginPlacement pickSlot;
        PluginPlacement pickReplace;
    } cases[] = {
        {"effect after last", PluginPlacement::afterLast(), false, false, Choice::afterLast, false, 1,
         PluginPlacement::ifEmpty(1), PluginPlacement::replace(1)},
        {"effect first gap", PluginPlacement::firstGap(), false, false, Choice::firstGap, false, 1,
         PluginPlacement::ifEmpty(1), PluginPlacement::replace(1)},
        {"effect replacing slot 5", PluginPlacement::replace(5), false, false, Choice::replace, true, 5,
         PluginPlacement::ifEmpty(5), PluginPlacement::replace(5)},
        {"effect in slot 0 starts at 1", PluginPlacement::ifEmpty(0), false, false, Choice::slot, true, 1,
         PluginPlacement::ifEmpty(1), PluginPlacement::replace(1)},
        {"instrument in its slot", PluginPlacement::ifEmpty(0), true, true, Choice::slot, false, 0,
         PluginPlacement::ifEmpty(0), PluginPlacement::replace(0)},
        {"instrument after last", PluginPlacement::afterLast(), true, true, Choice::slot, false, 0,
         PluginPlacement::ifEmpty(0), PluginPlacement::replace(0)},
        {"instrument in slot 3", PluginPlacement::ifEmpty(3), true, false, Choice::slot, true, 3,
         PluginPlacement::ifEmpty(3), PluginPlacement::replace(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The short instrument list is used only for an instrument at slot 0 or after the last,
        // and it offers 2 choices instead of 4. An effect in slot 0 starts the stepper at 1.
        EXPECT_EQ(PlacementChoices::usesInstrumentList(c.placement, c.instrument), c.instrumentList);
        const auto options = PlacementChoices::options(c.placement, c.instrument);
        EXPECT_EQ(options.size(), c.instrumentList ? 2u : 4u);
        EXPECT_EQ(PlacementChoices::selected(c.placement, c.instrument), c.selected);
        EXPECT_TRUE(std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.choice == c.selected; }));
        EXPECT_EQ(PlacementChoices::showsStepper(c.placement, c.instrument), c.stepper);
        EXPECT_EQ(PlacementChoices::currentSlot(c.placement, c.instrument), c.slot);
        // Picking slot or replace keeps the current slot number. Picking first gap always gives
        // firstGap.
        EXPECT_EQ(PlacementChoices::picking(Choice::slot, c.placement, c.instrument), c.pickSlot);
        EXPECT_EQ(PlacementChoices::picking(Choice::replace, c.placement, c.instrument), c.pickReplace);
        EXPECT_EQ(PlacementChoices::picking(Choice::firstGap, c.placement, c.instrument), PluginPlacement::firstGap());
    }
    EXPECT_EQ(PlacementChoices::options(PluginPlacement::ifEmpty(0), true).front().label, "In the instrument slot");
    EXPECT_EQ(PlacementChoices::options(PluginPlacement::afterLast(), false)[2].label, "In an empty slot");
    // The stepper maximum is never below 1, even with no slots.
    EXPECT_EQ(PlacementChoices::stepperMaximum(0), 1);
    EXPECT_EQ(PlacementChoices::stepperMaximum(8), 8);
    // withSlot keeps the placement's kind and changes only its slot.
    EXPECT_EQ(PlacementChoices::withSlot(PluginPlacement::replace(5), 2), PluginPlacement::replace(2));
    EXPECT_EQ(PlacementChoices::withSlot(PluginPlacement::ifEmpty(5), 2), PluginPlacement::ifEmpty(2));
}

TEST(MacroStepPresentationTest, EachStepKindShowsItsLabel) {
    MacrosRig rig;
    const ItemDirectory& directory = rig.model->directory();
    struct Case {
        const char* name;
        MacroStep step;
        std::string symbol;
        std::string title;
        std::optional<std::string> subtitle;
        bool missing;
    } cases[] = {
        {"wait", MacroStep::wait(500), "timer", "Wait 500 ms", "Starts after the previous step is done", false},
        {"slot", MacroStep::slot(SlotAction::toggleBypass, 2), "rectangle.stack", "Bypass on/off: slot 2",
         "Slot action", false},
        {"instrument slot", MacroStep::slot(SlotAction::clear, 0), "rectangle.stack", "Remove the instrument",
         "Slot action", false},
        {"gone command", MacroStep::item(ItemRef::command("Edit", "Gone"), 1),
         directory.symbol(ItemRef::command("Edit", "Gone")), "Gone", "No longer exists", true},
        {"gone plug-in", MacroStep::plugin("NOPE", PluginPlacement::afterLast()),
         directory.symbol(ItemRef::plugin("NOPE")), MacroValidation::title(MacroStep::plugin("NOPE", {}), directory),
         "No longer exists", true},
        {"plug-in", MacroStep::plugin("fx1", PluginPlacement::afterLast()), directory.symbol(ItemRef::plugin("FX1")),
         "Echo", directory.subtitle(ItemRef::plugin("FX1")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 is described as the instrument. A missing step takes the directory's symbol, and
        // its title is computed the same way as the validation's. The lowercase "fx1" still shows
        // the Echo plug-in.
        const auto shown = MacroStepPresentation::of(c.step, directory);
        EXPECT_EQ(shown.symbol, c.symbol);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.subtitle, c.subtitle);
        EXPECT_EQ(shown.isMissing, c.missing);
    }
    // Slot 0 is labelled "Instrument", and a slot action's maximum is 1 even with no slots.
    EXPECT_EQ(MacroStepPresentation::slotLabel(0), "Instrument");
    EXPECT_EQ(MacroStepPresentation::slotLabel(3), "Slot 3");
    EXPECT_EQ(MacroStepPresentation::slotActionMaximum(0), 1);
}

}  // namespace
}  // namespace vexmoor
