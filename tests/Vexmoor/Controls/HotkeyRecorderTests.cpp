/*
 * Tests HotkeyRecorderModel and HotkeyOwnership. The recorder suspends the engine's hot keys from
 * start until it stops, judges each key first by its own modifier rules and then by the host's
 * isTaken, and reports accepted or cleared combinations through the host's onChange; only one
 * recorder captures at a time, as capturing() shows. HotkeyOwnership turns engine registration
 * status into a message and finds which configured purpose, or the open palette's own keys,
 * already holds a combination. The layout here gives text only for key code 0.
 */
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "Vexmoor/Controls/HotkeyOwnership.hpp"
#include "Vexmoor/Controls/HotkeyRecorderModel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Escape, delete and forward delete take their codes from the model itself, so the special cases
// below hit the same keys it checks.
constexpr std::uint16_t recorderKeyA = 0;
constexpr std::uint16_t recorderKeyF5 = 96;
constexpr std::uint16_t recorderKeyK = 40;
constexpr std::uint16_t recorderKeyN = 45;
constexpr std::uint16_t recorderKey1 = 18;
constexpr std::uint16_t recorderKeyPeriod = 47;
constexpr std::uint16_t recorderKeyReturn = 36;
constexpr std::uint16_t recorderKeyEscape = HotkeyRecorderModel::escapeKeyCode;
constexpr std::uint16_t recorderKeyDelete = HotkeyRecorderModel::deleteKeyCode;
constexpr std::uint16_t recorderKeyForwardDelete = HotkeyRecorderModel::forwardDeleteKeyCode;

const KeyModifiers cmd = KeyModifiers::command();
const KeyModifiers opt = KeyModifiers::option();
const KeyModifiers sft = KeyModifiers::shift();
const KeyModifiers ctl = KeyModifiers::control();

const std::string noModifierText = "A shortcut needs a modifier key such as Ctrl or Super.";
const std::string optionOnlyText = "Alt alone cannot make a shortcut. Add Ctrl or Super.";
const std::string optionShiftText = "Alt and Shift alone cannot make a shortcut. Add Ctrl or Super.";

// Only key 0 types something, so other keys are named by fixed names or by their code.
KeyComboFormatter recorderFormatter() {
    return {[](std::uint16_t keyCode) -> std::optional<std::string> {
        if (keyCode == recorderKeyA) return "a";
        return std::nullopt;
    }};
}

// One recorder over an in-memory engine, with what its host received.
struct RecorderRig {
    // Each rig owns its engine, so suspension left by one case cannot reach the next.
    std::shared_ptr<PreviewEngine> engine = std::make_shared<PreviewEngine>();
    HotkeyRecorderModel model{engine, recorderFormatter()};
    std::vector<std::optional<KeyCombo>> changes;
    // What isTaken answers for every combination; nullopt means free.
    std::optional<std::string> taken;

    // The lambdas capture this, so a host built here must not outlive its rig.
    HotkeyRecorderModel::Host host(bool allowsClearing = false) {
        return {.allowsClearing = allowsClearing,
                .isTaken = [this](const KeyCombo&) { return taken; },
                .onChange = [this](std::optional<KeyCombo> combo) { changes.push_back(combo); }};
    }
};

// Escape alone cancels and delete or forward delete alone clear, clearing only when the host
// allows it; with a modifier each is an ordinary shortcut. No modifier, Alt alone or Alt with
// Shift is refused, while Shift or Ctrl alone pass. A refusal or a taken combination keeps
// recording with hot keys still suspended; acceptance, clearing or cancelling stop and resume
// them.
TEST(HotkeyRecorderTest, KeysWhileRecording) {
    struct Case {
        const char* name;
        KeyCombo key;
        bool allowsClearing;
        std::optional<std::string> taken;
        bool keepsRecording;
        std::optional<std::string> rejection;
        std::vector<std::optional<KeyCombo>> changes;
    } cases[] = {
        {"escape cancels", {recorderKeyEscape, {}}, true, std::nullopt, false, std::nullopt, {}},
        {"command-escape is a shortcut", {recorderKeyEscape, cmd}, false, std::nullopt, false, std::nullopt,
         {KeyCombo{recorderKeyEscape, cmd}}},
        {"delete clears", {recorderKeyDelete, {}}, true, std::nullopt, false, std::nullopt, {std::nullopt}},
        {"forward delete clears", {recorderKeyForwardDelete, {}}, true, std::nullopt, false, std::nullopt,
         {std::nullopt}},
        {"delete without clearing", {recorderKeyDelete, {}}, false, std::nullopt, true, noModifierText, {}},
        {"command-delete is a shortcut", {recorderKeyDelete, cmd}, true, std::nullopt, false, std::nullopt,
         {KeyCombo{recorderKeyDelete, cmd}}},
        {"plain key", {recorderKeyA, {}}, true, std::nullopt, true, noModifierText, {}},
        {"option only", {recorderKeyA, opt}, false, std::nullopt, true, optionOnlyText, {}},
        {"option-shift only", {recorderKeyA, opt | sft}, false, std::nullopt, true, optionShiftText, {}},
        {"shift passes", {recorderKeyA, sft}, false, std::nullopt, false, std::nullopt, {KeyCombo{recorderKeyA, sft}}},
        {"control passes", {recorderKeyA, ctl}, false, std::nullopt, false, std::nullopt, {KeyCombo{recorderKeyA, ctl}}},
        // The engine's rejection comes before the host's ownership check.
        {"rejected before taken", {recorderKeyA, opt}, false, "Already used by Run Again.", true, optionOnlyText, {}},
        {"taken", {recorderKeyA, cmd}, false, "Already used by Run Again.", true, "Already used by Run Again.", {}},
    };
    // A fresh rig per case, since a case that ends recording would leave the next one without a
    // start.
    for (const auto& c : cases) {
        RecorderRig rig;
        rig.taken = c.taken;
        rig.model.start();
        ASSERT_TRUE(rig.engine->hotkeysSuspended()) << c.name;
        rig.model.keyPressed(c.key, rig.host(c.allowsClearing));
        EXPECT_EQ(rig.model.isRecording(), c.keepsRecording) << c.name;
        EXPECT_EQ(rig.engine->hotkeysSuspended(), c.keepsRecording) << c.name;
        EXPECT_EQ(rig.model.rejection(), c.rejection) << c.name;
        EXPECT_EQ(rig.changes, c.changes) << c.name;
    }
}

// Starting a second recorder stops the first without calling its onChange, and capturing() follows
// whichever started last. Hot keys resume on stop and when a recording model is destroyed, after
// which capturing() is null.
TEST(HotkeyRecorderTest, TheHotKeysAreBackOnEveryWayOut) {
    auto engine = std::make_shared<PreviewEngine>();
    {
        HotkeyRecorderModel first(engine, recorderFormatter());
        HotkeyRecorderModel second(engine, recorderFormatter());
        std::vector<std::optional<KeyCombo>> firstChanges;
        first.start();
        EXPECT_EQ(HotkeyRecorderModel::capturing(), &first);

        // Another recorder takes over: the first stops unchanged.
        second.start();
        EXPECT_FALSE(first.isRecording());
        EXPECT_TRUE(second.isRecording());
        EXPECT_EQ(HotkeyRecorderModel::capturing(), &second);
        EXPECT_TRUE(engine->hotkeysSuspended());
        // The first is no longer recording, so this key is ignored; the host here sets only
        // onChange.
        first.keyPressed({recorderKeyA, cmd}, {.onChange = [&](auto combo) { firstChanges.push_back(combo); }});
        EXPECT_TRUE(firstChanges.empty());

        // A second click.
        second.stop();
        EXPECT_FALSE(engine->hotkeysSuspended());
        EXPECT_EQ(HotkeyRecorderModel::capturing(), nullptr);

        // Going away while recording.
        first.start();
        EXPECT_TRUE(engine->hotkeysSuspended());
    }
    EXPECT_FALSE(engine->hotkeysSuspended());
    EXPECT_EQ(HotkeyRecorderModel::capturing(), nullptr);
}

// Before start, keys and modifier changes are dropped and stop leaves the engine's hot keys as
// they were.
TEST(HotkeyRecorderTest, ARecorderThatIsNotRecordingIgnoresKeysAndLeavesTheHotKeys) {
    RecorderRig rig;
    rig.model.keyPressed({recorderKeyA, cmd}, rig.host());
    rig.model.modifiersChanged(cmd);
    rig.model.stop();
    EXPECT_TRUE(rig.changes.empty());
    EXPECT_EQ(rig.model.heldModifiers(), KeyModifiers{});
    EXPECT_FALSE(rig.engine->hotkeysSuspended());
}

// start and the first refusal together give two notices; an identical refusal gives none. stop
// keeps the rejection text, and only the next start clears it.
TEST(HotkeyRecorderTest, ARejectionLastsUntilTheNextStart) {
    RecorderRig rig;
    int notices = 0;
    rig.model.didChange = [&] { ++notices; };
    rig.model.start();
    rig.model.keyPressed({recorderKeyA, opt}, rig.host());
    EXPECT_EQ(notices, 2);
    // The same refusal again changes nothing.
    rig.model.keyPressed({recorderKeyA, opt}, rig.host());
    EXPECT_EQ(notices, 2);
    rig.model.stop();
    EXPECT_EQ(rig.model.rejection(), optionOnlyText);
    rig.model.start();
    EXPECT_EQ(rig.model.rejection(), std::nullopt);
}

// Outside recording the label is the formatted combo or None; while recording it is a prompt until
// modifiers are held, then those modifiers and an ellipsis. stop clears the held modifiers, so the
// label returns to the stored combo.
TEST(HotkeyRecorderTest, ButtonLabels) {
    RecorderRig rig;
    EXPECT_EQ(rig.model.buttonLabel(std::nullopt), "None");
    EXPECT_EQ(rig.model.buttonLabel(KeyCombo{recorderKeyA, cmd | sft}), "Ctrl+Shift+A");
    rig.model.start();
    EXPECT_EQ(rig.model.buttonLabel(KeyCombo{recorderKeyA, cmd}), "Type the shortcut…");
    rig.model.modifiersChanged(ctl | cmd);
    EXPECT_EQ(rig.model.buttonLabel(KeyCombo{recorderKeyA, cmd}), "Ctrl+Super+…");
    rig.model.stop();
    EXPECT_EQ(rig.model.heldModifiers(), KeyModifiers{});
    EXPECT_EQ(rig.model.buttonLabel(KeyCombo{recorderKeyA, cmd}), "Ctrl+A");
}

// The warning reads the engine's current catalog at each call: none for an empty catalog, the
// first matching command's name for one, and a count of the rest for several. The catalog's
// Command+F5 matches the combo formatted here as Ctrl+F5.
TEST(HotkeyRecorderTest, CubaseCommandsOnTheSameKeystrokeWarn) {
    RecorderRig rig;
    const KeyCombo commandF5{recorderKeyF5, cmd};
    EXPECT_EQ(rig.model.conflictWarning(commandF5), std::nullopt);

    rig.engine->setCatalog(Catalog{.commands = {Command::make(1, {"File", "Save"}, "Save", {"Command+F5"})}});
    EXPECT_EQ(rig.model.conflictWarning(commandF5),
              "In Cubase, Ctrl+F5 runs “Save”. Cubase will not get it while this shortcut is active.");

    rig.engine->setCatalog(Catalog{.commands = {Command::make(1, {"File", "Save"}, "Save", {"Command+F5"}),
                                                Command::make(2, {"File", "Export"}, "Export", {"Command+F5"})}});
    EXPECT_EQ(rig.model.conflictWarning(commandF5),
              "In Cubase, Ctrl+F5 runs “Save” and 1 more. Cubase will not get it while this shortcut is active.");
}

// Only the first entry for the purpose counts, and a registered entry or one without a status
// gives no problem whatever its code. Quick actions match by id, so the -50 entry for another id
// is skipped.
TEST(HotkeyOwnershipTest, RegistrationProblems) {
    const auto palette = HotkeyStatus::Purpose::palette();
    const UUID quickID = UUID::random();
    const KeyCombo combo{recorderKeyA, cmd};
    struct Case {
        const char* name;
        std::vector<HotkeyStatus> hotkeys;
        HotkeyStatus::Purpose purpose;
        std::optional<std::string> expected;
    } cases[] = {
        {"taken by another app", {{palette, combo, false, -9878}}, palette,
         "Another app already uses this shortcut, so it does not work."},
        {"other status", {{palette, combo, false, -50}}, palette, "The desktop refused this shortcut (error -50)."},
        {"a key this keyboard lacks", {{palette, combo, false, -9879}}, palette,
         "This keyboard has no key for this shortcut, so it does not work."},
        {"no display", {{palette, combo, false, -9868}}, palette,
         "Shortcuts do not work without a connection to the display."},
        {"registered whatever its status", {{palette, combo, true, -9878}}, palette, std::nullopt},
        {"not registered without status", {{palette, combo, false, std::nullopt}}, palette, std::nullopt},
        {"no entry", {{HotkeyStatus::Purpose::stop(), combo, false, -50}}, palette, std::nullopt},
        {"the first entry counts", {{palette, combo, true, std::nullopt}, {palette, combo, false, -50}}, palette,
         std::nullopt},
        {"quick action by its id",
         {{HotkeyStatus::Purpose::quickAction(UUID::random()), combo, false, -50},
          {HotkeyStatus::Purpose::quickAction(quickID), combo, false, -9878}},
         HotkeyStatus::Purpose::quickAction(quickID), "Another app already uses this shortcut, so it does not work."},
    };
    for (const auto& c : cases) {
        EngineStatus status;
        status.hotkeys = c.hotkeys;
        EXPECT_EQ(HotkeyOwnership::registrationProblem(c.purpose, status), c.expected) << c.name;
    }
}

TEST(HotkeyOwnershipTest, WhoAlreadyOwnsACombination) {
    using Purpose = HotkeyStatus::Purpose;
    const UUID mine = UUID::random(), other = UUID::random();
    // Ownership looks at the palette, run-again, stop and quick-action hot keys from these
    // settings, skipping the purpose being edited, then at the fixed keys the open palette uses.
    Settings settings = Settings::defaults(AppVariant::release);
    settings.hotkey = {recorderKeyA, ctl | opt};
    settings.runAgainHotkey.reset();
    settings.stopHotkey = {recorderKeyPeriod, cmd};
    // Two quick actions share F5 with different modifiers, so excluding one must still find the
    // other.
    settings.quickActions = {QuickAction{.id = mine, .hotkey = {recorderKeyF5, ctl}},
                             QuickAction{.id = other, .hotkey = {recorderKeyF5, ctl | sft}}};
    Settings withRunAgain = settings;
    withRunAgain.runAgainHotkey = KeyCombo{recorderKeyF5, cmd};
    Settings stopMoved = settings;
    // Moves the stop hot key off period with command, which is also one of the open palette's own
    // keys.
    stopMoved.stopHotkey = {recorderKeyF5, opt | cmd};

    const std::string palette = "Already used to open the palette.";
    const std::string runAgain = "Already used by Run Again.";
    const std::string stop = "Already used to stop a running sequence.";
    const std::string quick = "Already used by another quick action.";
    const std::string open = "The palette uses this shortcut while it is open.";
    struct Case {
        const char* name;
        KeyCombo combo;
        const Settings& settings;
        Purpose excluding;
        std::optional<std::string> expected;
    } cases[] = {
        {"the palette's", {recorderKeyA, ctl | opt}, settings, Purpose::stop(), palette},
        {"the palette's own", {recorderKeyA, ctl | opt}, settings, Purpose::palette(), std::nullopt},
        {"run again unset", {recorderKeyF5, cmd}, settings, Purpose::palette(), std::nullopt},
        {"run again set", {recorderKeyF5, cmd}, withRunAgain, Purpose::palette(), runAgain},
        {"run again's own", {recorderKeyF5, cmd}, withRunAgain, Purpose::runAgain(), std::nullopt},
        {"stop's own, the palette's stop key", {recorderKeyPeriod, cmd}, settings, Purpose::stop(), std::nullopt},
        {"stop's", {recorderKeyPeriod, cmd}, settings, Purpose::palette(), stop},
        {"a quick action's", {recorderKeyF5, ctl}, settings, Purpose::palette(), quick},
        {"a quick action never conflicts with itself", {recorderKeyF5, ctl}, settings, Purpose::quickAction(mine),
         std::nullopt},
        {"another quick action's", {recorderKeyF5, ctl | sft}, settings, Purpose::quickAction(mine), quick},
        {"the palette's command-K", {recorderKeyK, cmd}, settings, Purpose::palette(), open},
        {"the palette's command-1", {recorderKey1, cmd}, settings, Purpose::quickAction(mine), open},
        {"the palette's control-N", {recorderKeyN, ctl}, settings, Purpose::runAgain(), open},
        {"return with command", {recorderKeyReturn, cmd}, settings, Purpose::palette(), open},
        {"return with option-shift", {recorderKeyReturn, opt | sft}, settings, Purpose::stop(), open},
        // With the stop hot key elsewhere, the palette's own stop key stays taken.
        {"the stop key for another purpose", {recorderKeyPeriod, cmd}, stopMoved, Purpose::palette(), open},
        {"the stop key for stop", {recorderKeyPeriod, cmd}, stopMoved, Purpose::stop(), std::nullopt},
        {"free", {recorderKeyF5, opt | cmd}, settings, Purpose::palette(), std::nullopt},
    };
    // The configured stop key is found before the open palette's keys: period with command reads
    // as stop's while stop holds it, is free when stop itself is edited, and falls to the palette
    // once stop moves away.
    for (const auto& c : cases)
        EXPECT_EQ(HotkeyOwnership::conflict(c.combo, c.settings, c.excluding), c.expected) << c.name;
}

}  // namespace
}  // namespace vexmoor
