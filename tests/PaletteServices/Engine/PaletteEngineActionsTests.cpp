/*
 * Tests PaletteEngine actions through EngineRig's fake host, script and transport: raw SysEx
 * checks and the force flag, app actions routed to hooks and the presenter, a ping with no host,
 * and run requests checked against stored manifests. sendOutcome folds each call into one string
 * so a case compares a single value. Counting `transport->sent` shows whether a frame actually
 * left the engine.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Engine/EngineError.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using namespace test;

// Returns "sent", an EngineError's description or a PaletteError's code name, which lets the cases
// below list all outcomes as strings.
std::string sendOutcome(PaletteEngine& engine, std::vector<std::uint8_t> frame, bool force) {
    try {
        engine.sendRawSysEx(frame, force);
        return "sent";
    } catch (const EngineError& error) {
        return error.description();
    } catch (const PaletteError& error) {
        return std::string(toString(error.code()));
    }
}

// A Cubase runs a script older than the catalog's: the state is
// scriptOutdated.
TEST(PaletteEngineActionsTest, RawSysExIsCheckedInOrder) {
    EngineRig rig;
    rig.services.home.installPreferences();
    rig.cubaseRunning();
    auto& engine = rig.start();
    // A hello with script revision 1 makes the engine treat the script as outdated.
    ScriptHello old = rig.services.script.hello;
    old.scriptRev = 1;
    rig.scriptSends(FakeScript::helloMessage(old, "hello"));
    ASSERT_EQ(rig.connection(), ConnectionState::scriptOutdated);

    struct Case {
        std::vector<std::uint8_t> frame;
        bool force;
        std::string outcome;
    };
    // Force lifts the outdated-script refusal and one refusal of an unrecognized frame, but the
    // last three frames are refused even when forced.
    const std::vector<Case> cases = {
        {{0xF0, 0x7D, 0x03, 0xF7}, false, "sent"},
        {{0xF0, 0x7D, 0x21, 0x00, 0x01, 0xF7}, false, "scriptOutdated"},
        {{0xF0, 0x7D, 0x21, 0x00, 0x01, 0xF7}, true, "sent"},
        {{0xF0, 0x10, 0xF7}, false, "invalidSysEx"},
        {{0xF0, 0x10, 0xF7}, true, "sent"},
        {{0xF0, 0x7D, 0x40, 0xF7}, false, "invalidSysEx"},
        {{0xF0, 0x7D, 0x80, 0x01, 0xF7}, true, "invalidSysEx"},
        {{0xF0, 0xF7}, true, "invalidSysEx"},
        {{0x7D, 0x03, 0xF7}, true, "invalidSysEx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.frame) + (c.force ? " forced" : ""));
        const auto sentBefore = rig.services.transport->sent.size();
        EXPECT_EQ(sendOutcome(engine, c.frame, c.force), c.outcome);
        // A frame reaches the transport exactly when the outcome is "sent"; a refusal sends
        // nothing.
        EXPECT_EQ(rig.services.transport->sent.size(), sentBefore + (c.outcome == "sent" ? 1 : 0));
    }
}

TEST(PaletteEngineActionsTest, TwoCubasesRefuseEveryFrameButThePingEvenForced) {
    EngineRig rig;
    rig.cubaseRunning(42);
    rig.cubaseRunning(43, false);
    auto& engine = rig.start();
    // With two instances force does not help, and only the unforced frame in the next check goes
    // out.
    EXPECT_EQ(sendOutcome(engine, {0xF0, 0x10, 0xF7}, true), "multipleInstances");
    EXPECT_EQ(sendOutcome(engine, {0xF0, 0x7D, 0x03, 0xF7}, false), "sent");
}

TEST(PaletteEngineActionsTest, TheLogActionFallsBackToTheAdvancedSettings) {
    EngineRig rig;
    auto& engine = rig.start();
    std::vector<std::optional<std::string>> tabs;
    // Only openSettings is hooked, so openLog falls back to it with the "advanced" tab, while
    // openSettings itself passes no tab.
    engine.setAppHooks({.openSettings = [&](std::optional<std::string> tab) { tabs.push_back(tab); }});
    engine.perform(AppAction::openLog);
    engine.perform(AppAction::openSettings);
    EXPECT_EQ(tabs, (std::vector<std::optional<std::string>>{"advanced", std::nullopt}));
}

TEST(PaletteEngineActionsTest, StoppingARecordingShowsASavedMacroOnly) {
    EngineRig rig;
    auto& engine = rig.start();
    // Stopping when nothing was recorded shows no toast.
    engine.perform(AppAction::stopRecording);
    EXPECT_TRUE(rig.presenter->toasts.empty()) << "no recording, no toast";

    engine.perform(AppAction::startRecording);
    engine.recordStep(MacroStep::item(ItemRef::command("Edit", "Undo"), 1));
    engine.perform(AppAction::stopRecording);
    // After one recorded step the stop saves the macro and shows exactly one toast naming it.
    ASSERT_EQ(rig.presenter->toasts.size(), 1u);
    EXPECT_EQ(rig.presenter->toasts.back().text, "✓ Saved Macro 1");
}

TEST(PaletteEngineActionsTest, PingWithoutCubaseOpensNothing) {
    EngineRig rig;
    // make() builds the engine without starting it, and a ping with no host completes empty and
    // leaves the link closed.
    auto& engine = rig.make();
    EXPECT_FALSE(rig.complete(engine.ping()).has_value());
    EXPECT_FALSE(engine.link().isOpen());
}

TEST(PaletteEngineActionsTest, ARunRequestForAnotherScriptIsRefusedUnsent) {
    EngineRig rig;
    storeManifest(rig.services.home.paths(), "1234abcd");
    rig.cubaseRunning();
    auto& engine = rig.start();
    // The hello carries the stored manifest's hash, so the state becomes connected.
    rig.scriptSends(rig.hello("1234abcd"));
    ASSERT_EQ(rig.connection(), ConnectionState::connected);
    const auto sentBefore = rig.services.transport->sent.size();
    try {
        // A run for a hash with no stored manifest fails with unknownId before anything is sent.
        rig.complete(engine.scriptRequest(ScriptRequest::run(500, "99999999"), std::chrono::seconds(1)));
        FAIL() << "a foreign hash";
    } catch (const PaletteError& error) {
        EXPECT_EQ(error.code(), PaletteErrorCode::unknownId);
    }
    EXPECT_EQ(rig.services.transport->sent.size(), sentBefore);
}

}  // namespace
}  // namespace vexmoor
