#include "Vexmoor/Palette/widgets/PaletteKeyEvents.hpp"
#include "Vexmoor/Support/NativeKeys.hpp"
#include "Vexmoor/Support/PaletteKeyTranslator.hpp"

#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <optional>
#include <string>

namespace vexmoor {
namespace {

using K = PaletteKey::Kind;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers cmd = Qt::MetaModifier;
constexpr Qt::KeyboardModifiers opt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

// Mac key codes of the keys the cases press.
namespace mac {
constexpr std::uint16_t returnKey = 36, keypadEnter = 76, up = 126, down = 125, pageUp = 116, pageDown = 121,
                        tab = 48, escape = 53, left = 123, k = 40, d = 2, c = 8, b = 11, e = 14, p = 35, n = 45,
                        a = 0, comma = 43, period = 47, backspace = 51, top0 = 29, top1 = 18, top3 = 20, top9 = 25,
                        keypad3 = 85, keypad0 = 82;
}

// A key press as the X server reports it: the native scan code is the
// evdev code plus 8; the Qt key and text do not matter to the palette.
QKeyEvent press(std::uint16_t macKey, Qt::KeyboardModifiers modifiers) {
    const auto evdev = EvdevKeyCodes::evdevCode(macKey);
    EXPECT_TRUE(evdev) << macKey;
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, modifiers, evdev.value_or(0) + EvdevKeyCodes::xKeycodeOffset,
                     0, 0);
}

std::optional<PaletteKeyAction> key(PaletteKey k) { return PaletteKeyAction::of(k); }
std::optional<PaletteKeyAction> key(K kind) { return PaletteKeyAction::of(PaletteKey::of(kind)); }

std::string describe(const std::optional<PaletteKeyAction>& action) {
    if (!action) return "none";
    if (action->kind == PaletteKeyAction::Kind::copySelection) return "copySelection";
    return "key " + std::to_string(static_cast<int>(action->key.kind)) + " " +
           std::to_string(action->key.modifiers.rawValue) + " " + std::to_string(action->key.number);
}

struct Case {
    const char* name;
    std::uint16_t macKey;
    Qt::KeyboardModifiers modifiers;
    PaletteMode mode;
    bool selection;
    std::optional<PaletteKeyAction> expected;
};

TEST(PaletteKeyTranslationTest, KeyEventsWithNativeScanCodes) {
    const auto search = PaletteMode::search();
    const auto slots = PaletteMode::slotPicker("Reverb");
    const auto actions = PaletteMode::actions("Reverb");
    const Case cases[] = {
        {"return", mac::returnKey, none, search, false, key(PaletteKey::enter())},
        {"shift-return", mac::returnKey, shift, search, false, key(PaletteKey::enter(KeyModifiers::shift()))},
        {"command-return", mac::returnKey, cmd, search, false, key(PaletteKey::enter(KeyModifiers::command()))},
        {"option-shift-return", mac::returnKey, opt | shift, search, false,
         key(PaletteKey::enter(KeyModifiers::option() | KeyModifiers::shift()))},
        {"keypad enter is return", mac::keypadEnter, opt, search, false, key(PaletteKey::enter(KeyModifiers::option()))},
        {"up", mac::up, none, search, false, key(K::up)},
        {"down", mac::down, none, actions, false, key(K::down)},
        {"page up", mac::pageUp, none, search, false, key(K::pageUp)},
        {"page down", mac::pageDown, none, search, false, key(K::pageDown)},
        {"tab", mac::tab, none, search, false, key(K::tab)},
        {"escape", mac::escape, none, search, false, key(K::escape)},
        {"shift-tab", mac::tab, shift, search, false, std::nullopt},
        {"command-escape", mac::escape, cmd, search, false, std::nullopt},
        {"option-up", mac::up, opt, search, false, std::nullopt},
        {"shift-down", mac::down, shift, search, false, std::nullopt},
        {"left arrow", mac::left, none, search, false, std::nullopt},
        {"letter", mac::a, none, search, false, std::nullopt},
        {"shifted letter", mac::a, shift, search, false, std::nullopt},
        {"top 3 in the slot picker", mac::top3, none, slots, false, key(PaletteKey::digit(3))},
        {"top 0 in the slot picker", mac::top0, none, slots, false, key(PaletteKey::digit(0))},
        {"keypad 3 in the slot picker", mac::keypad3, none, slots, false, key(PaletteKey::digit(3))},
        {"keypad 0 in the slot picker", mac::keypad0, none, slots, false, key(PaletteKey::digit(0))},
        {"top 3 while searching", mac::top3, none, search, false, std::nullopt},
        {"shift 3 in the slot picker", mac::top3, shift, slots, false, std::nullopt},
        {"command 3", mac::top3, cmd, search, false, key(PaletteKey::commandNumber(3))},
        {"command 3 in the slot picker", mac::top3, cmd, slots, false, key(PaletteKey::commandNumber(3))},
        {"command 1", mac::top1, cmd, search, false, key(PaletteKey::commandNumber(1))},
        {"command 9", mac::top9, cmd, search, false, key(PaletteKey::commandNumber(9))},
        {"command keypad 3", mac::keypad3, cmd, search, false, std::nullopt},
        {"command 0", mac::top0, cmd, search, false, std::nullopt},
        {"command-c with a selection", mac::c, cmd, search, true, PaletteKeyAction::copySelection()},
        {"command-c without", mac::c, cmd, search, false, key(K::copyRow)},
        {"command-k", mac::k, cmd, search, false, key(K::actions)},
        {"command-shift-k", mac::k, cmd | shift, search, false, std::nullopt},
        {"option-k", mac::k, opt, search, false, std::nullopt},
        {"command-d", mac::d, cmd, search, false, key(K::toggleFavorite)},
        {"command-backspace", mac::backspace, cmd, search, false, key(K::commandBackspace)},
        {"command-b", mac::b, cmd, search, false, key(K::commandB)},
        {"command-e", mac::e, cmd, search, false, key(K::commandE)},
        {"command-comma", mac::comma, cmd, search, false, key(K::settings)},
        {"command-period", mac::period, cmd, search, false, key(K::stop)},
        {"command-a stays with the field", mac::a, cmd, search, false, std::nullopt},
        {"control-p", mac::p, ctrl, search, false, key(K::up)},
        {"control-n", mac::n, ctrl, search, false, key(K::down)},
        {"control-shift-p", mac::p, ctrl | shift, search, false, std::nullopt},
        {"control-a stays with the field", mac::a, ctrl, search, false, std::nullopt},
        {"control-command-k", mac::k, ctrl | cmd, search, false, std::nullopt},
    };
    for (const auto& c : cases) {
        const QKeyEvent event = press(c.macKey, c.modifiers);
        EXPECT_EQ(describe(PaletteKeyEvents::action(event, c.mode, c.selection)), describe(c.expected)) << c.name;
    }
}

TEST(PaletteKeyTranslationTest, NativeScanCodesAreXKeycodes) {
    // X keycodes of a PC keyboard: Return 36, Up 111, keypad Enter 104, "1" 10.
    struct Row {
        std::uint32_t xKeycode;
        std::uint16_t macKey;
    } rows[] = {{36, mac::returnKey}, {111, mac::up}, {104, mac::keypadEnter}, {10, mac::top1}, {38, mac::a}};
    for (const auto& row : rows) {
        const auto combo = NativeKeys::keyCombo(row.xKeycode, Qt::NoModifier);
        ASSERT_TRUE(combo) << row.xKeycode;
        EXPECT_EQ(combo->keyCode, row.macKey) << row.xKeycode;
    }
    EXPECT_FALSE(NativeKeys::keyCombo(0, Qt::NoModifier));
    EXPECT_FALSE(NativeKeys::keyCombo(7, Qt::NoModifier));
    EXPECT_FALSE(NativeKeys::keyCombo(0x10008, Qt::NoModifier));
}

TEST(PaletteKeyTranslationTest, SuperIsCommandAndOtherFlagsAreDropped) {
    const auto all = NativeKeys::modifiers(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier |
                                           Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    EXPECT_EQ(all, KeyModifiers::command() | KeyModifiers::option() | KeyModifiers::control() | KeyModifiers::shift());
    // A keypad digit in the slot picker arrives with the keypad flag set.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier,
                     *EvdevKeyCodes::evdevCode(mac::keypad3) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
    EXPECT_EQ(PaletteKeyEvents::action(keypad, PaletteMode::slotPicker("x"), false), key(PaletteKey::digit(3)));
}

TEST(PaletteKeyTranslationTest, TheHotKeyConflictCheckSeesThePalettesKeys) {
    // Asked with the search mode and no selection, as the recorder does.
    const auto taken = [](std::uint16_t keyCode, KeyModifiers m) {
        return PaletteKeyTranslator::action(keyCode, m, PaletteMode::search(), false).has_value();
    };
    const auto command = KeyModifiers::command();
    EXPECT_TRUE(taken(mac::k, command));
    EXPECT_TRUE(taken(mac::c, command));
    for (std::uint16_t digit : {18, 19, 20, 21, 23, 22, 26, 28, 25}) EXPECT_TRUE(taken(digit, command)) << digit;
    EXPECT_TRUE(taken(mac::period, command));
    EXPECT_TRUE(taken(mac::n, KeyModifiers::control()));
    EXPECT_FALSE(taken(mac::k, command | KeyModifiers::shift()));
    EXPECT_FALSE(taken(mac::k, KeyModifiers::option()));
}

}  // namespace
}  // namespace vexmoor
