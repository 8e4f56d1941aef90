/*
 * Tests how the engine reports results. It turns each kind of exception into a message, and it
 * shows error toasts whose fix runs once and is cleared by the next error. Success toasts follow
 * their setting, each fix triggers its hook or system action, and a learning load started again
 * before settling is announced only once. Most tests make the engine with an EngineRig, set app
 * hooks and read the rig presenter's toasts.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace vexmoor {
namespace {

using namespace test;

// Four kinds of failure, four messages. A PaletteError code maps to its standard description, and
// an EngineError keeps its own text with the installScript fix. A storage error names the document
// from its temporary file name and the disk-full cause. Anything else gets the generic text.
TEST(PaletteEngineResultsTest, TheMessageOfAFailureDependsOnItsKind) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        EngineMessage expected;
    };
    const Row rows[] = {
        {"error code", std::make_exception_ptr(PaletteError(PaletteErrorCode::unknownId)),
         EngineMessages::describe(PaletteErrorCode::unknownId)},
        {"engine error", std::make_exception_ptr(EngineError::scriptNotInstalledYet()),
         EngineMessage{.text = EngineError::scriptNotInstalledYet().errorDescription(),
                       .fix = EngineFix::installScript()}},
        {"storage",
         std::make_exception_ptr(PersistenceError::io(
             "write", "/home/u/.local/share/Vexmoor/.macros.json.6F9619FF-8B86-D011-B42D-00C04FC964FF.tmp", ENOSPC)),
         EngineMessage{.text = "Vexmoor could not save the macros: the disk is full.", .fix = std::nullopt}},
        {"anything else", std::make_exception_ptr(std::runtime_error("vector::_M_range_check")),
         EngineMessage{.text = "Vexmoor ran into an unexpected problem. The details are in the system log.",
                       .fix = std::nullopt}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rethrown so the catch binds the exception by reference with its real type intact for
        // message().
        try {
            std::rethrow_exception(row.error);
        } catch (const std::exception& error) {
            EXPECT_EQ(PaletteEngine::message(error), row.expected);
        }
    }
}

// The error toast, id "result", offers the fix's button. Pressing it opens the settings tab once
// and dismisses the toast. Pressing again, or pressing an unknown id, does nothing.
TEST(PaletteEngineResultsTest, AnErrorToastKeepsItsFixUntilItsButtonIsPressed) {
    EngineRig rig;
    auto& engine = rig.make();
    std::vector<std::optional<std::string>> opened;
    engine.setAppHooks({.openSettings = [&](std::optional<std::string> tab) { opened.push_back(tab); },
                        .openOnboarding = nullptr});

    engine.showError("Cubase runs an older script.", EngineFix::openSettings("cubase"));
    ASSERT_EQ(rig.presenter->toasts.size(), 1u);
    EXPECT_EQ(rig.presenter->toasts.back(), (Toast{.id = "result",
                                                   .kind = Toast::Kind::error,
                                                   .text = "Cubase runs an older script.",
                                                   .actionTitle = EngineFix::openSettings("cubase").title()}));

    engine.performToastAction("result");
    EXPECT_EQ(opened, (std::vector<std::optional<std::string>>{"cubase"}));
    EXPECT_EQ(rig.presenter->dismissedToasts, (std::vector<std::string>{"result"}));
    engine.performToastAction("result");
    engine.performToastAction("sequence");
    EXPECT_EQ(opened.size(), 1u) << "a fix is taken once; an id without one does nothing";

    // A new error without a fix replaces the earlier fix, so the button no longer opens anything.
    engine.showError("Nope.", std::nullopt);
    EXPECT_EQ(rig.presenter->toasts.back().actionTitle, std::nullopt);
    engine.performToastAction("result");
    EXPECT_EQ(opened.size(), 1u) << "an error without a fix clears the earlier one";
}

// With success toasts off, showSuccess shows nothing, and the pending error fix is left in place.
TEST(PaletteEngineResultsTest, SuccessToastsFollowTheirSetting) {
    EngineRig rig;
    {
        DocumentStore<Settings> store(rig.services.home.paths().settings());
        store.update([](Settings& s) { s.toasts.success = false; });
    }
    auto& engine = rig.make();
    int onboardings = 0;
    engine.setAppHooks({.openSettings = nullptr, .openOnboarding = [&] { ++onboardings; }});
    engine.showError("Not installed.", EngineFix::installScript());
    engine.showSuccess("✓ Done");
    EXPECT_EQ(rig.presenter->toasts.size(), 1u) << "nothing shown with success toasts off";
    engine.performToastAction("result");
    EXPECT_EQ(onboardings, 1) << "the error's fix was not cleared either";
}

// Each fix triggers its action. installScript opens the onboarding hook, openSettings without a
// hook does nothing, and allowDocuments opens the files-and-folders address. grantAccessibility
// requests trust and rechecks the status.
TEST(PaletteEngineResultsTest, EachFixDoesWhatItSays) {
    EngineRig rig;
    rig.cubaseRunning();
    auto& engine = rig.start();
    int onboardings = 0;
    engine.setAppHooks({.openSettings = nullptr, .openOnboarding = [&] { ++onboardings; }});

    engine.perform(EngineFix::installScript());
    EXPECT_EQ(onboardings, 1);
    engine.perform(EngineFix::openSettings("advanced"));  // no callback: nothing

    engine.perform(EngineFix::allowDocuments());
    EXPECT_EQ(rig.services.system->openedURLs, (std::vector<std::string>{std::string(
                                                    EngineFix::filesAndFoldersAddress)}));

    rig.services.system->trusted = true;
    engine.perform(EngineFix::grantAccessibility());
    EXPECT_EQ(rig.services.system->trustRequests, 1);
    EXPECT_EQ(engine.status().accessibility, AccessibilityStatus::granted);

    // Not connected: the manager cannot open, which the toast says.
    engine.perform(EngineFix::openMIDIRemoteManager());
    rig.settle();
    ASSERT_FALSE(rig.presenter->toasts.empty());
    EXPECT_EQ(rig.presenter->toasts.back().text, EngineMessages::describe(PaletteErrorCode::scriptOutdated).text);
}

// Two loads started back to back give one learning notice, because only the latest load's result
// is taken.
TEST(PaletteEngineResultsTest, ASupersededLearningLoadIsDropped) {
    EngineRig rig;
    auto& engine = rig.start();
    rig.changes.clear();
    engine.loadLearning();
    engine.loadLearning();
    rig.settle();
    EXPECT_EQ(rig.notices(EngineChange::learning()), 1) << "only the latest load is taken over";
}

}  // namespace
}  // namespace vexmoor
