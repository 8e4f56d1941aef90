/*
 * Checks how Linux key presses become palette actions. Each case builds a Qt key event whose
 * native scan code is the X keycode of a key given by its Mac key code. It passes the event with a
 * palette mode and a selection flag to PaletteKeyEvents and compares the result in a printable
 * form. Further tests pin the X keycode to Mac key code table and the mapping of Qt modifiers to
 * stored flags. They also check that the hotkey conflict check asks the same translator.
 */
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
// Ctrl is the stored command flag and Super the stored control flag.
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;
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
    // A missing mapping fails the case but still builds an event from evdev 0, so the loop goes
    // on.
    const auto evdev = EvdevKeyCodes::evdevCode(macKey);
    EXPECT_TRUE(evdev) << macKey;
    // The Qt key is Key_unknown and the text empty, so only the native scan code and the modifiers
    // can decide the action.
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, modifiers, evdev.value_or(0) + EvdevKeyCodes::xKeycodeOffset,
                     0, 0);
}

// Both overloads wrap a key in PaletteKeyAction::of, so expectations read like the translator's
// own results.
std::optional<PaletteKeyAction> key(PaletteKey k) { return PaletteKeyAction::of(k); }
std::optional<PaletteKeyAction> key(K kind) { return PaletteKeyAction::of(PaletteKey::of(kind)); }

// Renders an action as text with its kind number, raw modifier bits and number, so a failed case
// prints something readable; copySelection is named alone.
std::string describe(const std::optional<PaletteKeyAction>& action) {
    if (!action) return "none";
    if (action->kind == PaletteKeyAction::Kind::copySelection) return "copySelection";
    return "key " + std::to_string(static_cast<int>(action->key.kind)) + " " +
           std::to_string(action->key.modifiers.rawValue) + " " + std::to_string(action->key.number);
}

// One press: the key, the modifiers, the palette mode, whether text is selected, and the action
// expected or none.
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
    // Along the table: Ctrl maps to command and Super to control, an extra modifier turns most
    // keys into none, digits count bare only in the slot picker and with Ctrl only from the top
    // row 1 to 9, and Ctrl-C copies the selection only when there is one.
    const Case cases[] = {
        {"return", mac::returnKey, none, search, false, key(PaletteKey::enter())},
        {"shift-return", mac::returnKey, shift, search, false, key(PaletteKey::enter(KeyModifiers::shift()))},
        {"ctrl-return", mac::returnKey, ctrl, search, false, key(PaletteKey::enter(KeyModifiers::command()))},
        {"alt-shift-return", mac::returnKey, alt | shift, search, false,
         key(PaletteKey::enter(KeyModifiers::option() | KeyModifiers::shift()))},
        {"keypad enter is return", mac::keypadEnter, alt, search, false, key(PaletteKey::enter(KeyModifiers::option()))},
        {"up", mac::up, none, search, false, key(K::up)},
        {"down", mac::down, none, actions, false, key(K::down)},
        {"page up", mac::pageUp, none, search, false, key(K::pageUp)},
        {"page down", mac::pageDown, none, search, false, key(K::pageDown)},
        {"tab", mac::tab, none, search, false, key(K::tab)},
        {"escape", mac::escape, none, search, false, key(K::escape)},
        {"shift-tab", mac::tab, shift, search, false, std::nullopt},
        {"ctrl-escape", mac::escape, ctrl, search, false, std::nullopt},
        {"alt-up", mac::up, alt, search, false, std::nullopt},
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
        {"ctrl 3", mac::top3, ctrl, search, false, key(PaletteKey::commandNumber(3))},
        {"ctrl 3 in the slot picker", mac::top3, ctrl, slots, false, key(PaletteKey::commandNumber(3))},
        {"ctrl 1", mac::top1, ctrl, search, false, key(PaletteKey::commandNumber(1))},
        {"ctrl 9", mac::top9, ctrl, search, false, key(PaletteKey::commandNumber(9))},
        {"ctrl keypad 3", mac::keypad3, ctrl, search, false, std::nullopt},
        {"ctrl 0", mac::top0, ctrl, search, false, std::nullopt},
        {"ctrl-c with a selection", mac::c, ctrl, search, true, PaletteKeyAction::copySelection()},
        {"ctrl-c without", mac::c, ctrl, search, false, key(K::copyRow)},
        {"ctrl-k", mac::k, ctrl, search, false, key(K::actions)},
        {"super-k is not the actions key", mac::k, super, search, false, std::nullopt},
        {"ctrl-p stays with the field", mac::p, ctrl, search, false, std::nullopt},
        {"ctrl-shift-k", mac::k, ctrl | shift, search, false, std::nullopt},
        {"alt-k", mac::k, alt, search, false, std::nullopt},
        {"ctrl-d", mac::d, ctrl, search, false, key(K::toggleFavorite)},
        {"ctrl-backspace", mac::backspace, ctrl, search, false, key(K::commandBackspace)},
        {"ctrl-b", mac::b, ctrl, search, false, key(K::commandB)},
        {"ctrl-e", mac::e, ctrl, search, false, key(K::commandE)},
        {"ctrl-comma", mac::comma, ctrl, search, false, key(K::settings)},
        {"ctrl-period", mac::period, ctrl, search, false, key(K::stop)},
        {"ctrl-a stays with the field", mac::a, ctrl, search, false, std::nullopt},
        {"super-p", mac::p, super, search, false, key(K::up)},
        {"super-n", mac::n, super, search, false, key(K::down)},
        {"super-shift-p", mac::p, super | shift, search, false, std::nullopt},
        {"super-a stays with the field", mac::a, super, search, false, std::nullopt},
        {"ctrl-super-k", mac::k, ctrl | super, search, false, std::nullopt},
    };
    // Compares text forms so a mismatch shows both actions with the case's name.
    for (const auto& c : cases) {
        const QKeyEvent event = press(c.macKey, c.modifiers);
        EXPECT_EQ(describe(PaletteKeyEvents::action(event, c.mode, c.selection)), describe(c.expected)) << c.name;
    }
}

// NativeKeys::keyCombo takes an X keycode and returns the Mac key code, e.g. X 36 gives
// mac::returnKey and X 38 gives mac::a.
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
    // 0 and 7 lie below the offset of 8 and 0x10008 needs more than 16 bits; each gives no combo.
    EXPECT_FALSE(NativeKeys::keyCombo(0, Qt::NoModifier));
    EXPECT_FALSE(NativeKeys::keyCombo(7, Qt::NoModifier));
    EXPECT_FALSE(NativeKeys::keyCombo(0x10008, Qt::NoModifier));
}

// Ctrl, Meta and Alt map to command, control and option; the keypad and group-switch flags add
// nothing to the stored set.
TEST(PaletteKeyTranslationTest, CtrlIsCommandSuperIsControlAndOtherFlagsAreDropped) {
    EXPECT_EQ(NativeKeys::modifiers(Qt::ControlModifier), KeyModifiers::command());
    EXPECT_EQ(NativeKeys::modifiers(Qt::MetaModifier), KeyModifiers::control());
    EXPECT_EQ(NativeKeys::modifiers(Qt::AltModifier), KeyModifiers::option());
    const auto all = NativeKeys::modifiers(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier |
                                           Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    EXPECT_EQ(all, KeyModifiers::command() | KeyModifiers::option() | KeyModifiers::control() | KeyModifiers::shift());
    // A keypad digit in the slot picker arrives with the keypad flag set.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_3, Qt::KeypadModifier,
                     *EvdevKeyCodes::evdevCode(mac::keypad3) + EvdevKeyCodes::xKeycodeOffset, 0, 0);
    // A keypad 3 carrying the keypad flag still counts as digit 3 in the slot picker.
    EXPECT_EQ(PaletteKeyEvents::action(keypad, PaletteMode::slotPicker("x"), false), key(PaletteKey::digit(3)));
}

// The recorder treats a combo as taken when the translator gives any action for it in search mode
// without a selection.
TEST(PaletteKeyTranslationTest, TheHotKeyConflictCheckSeesThePalettesKeys) {
    // Asked with the search mode and no selection, as the recorder does.
    const auto taken = [](std::uint16_t keyCode, KeyModifiers m) {
        return PaletteKeyTranslator::action(keyCode, m, PaletteMode::search(), false).has_value();
    };
    const auto command = KeyModifiers::command();
    EXPECT_TRUE(taken(mac::k, command));
    EXPECT_TRUE(taken(mac::c, command));
    // Nine key codes with command, including mac::top1, mac::top3 and mac::top9, are all taken.
    for (std::uint16_t digit : {18, 19, 20, 21, 23, 22, 26, 28, 25}) EXPECT_TRUE(taken(digit, command)) << digit;
    EXPECT_TRUE(taken(mac::period, command));
    EXPECT_TRUE(taken(mac::n, KeyModifiers::control()));
    // An extra shift, or option instead of command, leaves K free.
    EXPECT_FALSE(taken(mac::k, command | KeyModifiers::shift()));
    EXPECT_FALSE(taken(mac::k, KeyModifiers::option()));
}

}  // namespace
}  // namespace vexmoor
