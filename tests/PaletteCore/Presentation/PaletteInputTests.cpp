#include "PaletteCore/Presentation/PaletteInput.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace vexmoor {
namespace {

using Kind = PaletteKey::Kind;

TEST(PaletteKey, GlyphsAsThePalettesTextsShowThem) {
    const KeyModifiers option = KeyModifiers::option(), shift = KeyModifiers::shift();
    const std::pair<PaletteKey, std::optional<std::string>> rows[] = {
        {PaletteKey::enter(), "Enter"},
        {PaletteKey::enter(option), "Alt+Enter"},
        {PaletteKey::enter(shift), "Shift+Enter"},
        {PaletteKey::enter(option | shift), "Alt+Shift+Enter"},
        {PaletteKey::enter(KeyModifiers::command()), std::nullopt},
        {PaletteKey::enter(KeyModifiers::control() | shift), std::nullopt},
        {PaletteKey::of(Kind::tab), "Tab"},
        {PaletteKey::of(Kind::escape), "Esc"},
        {PaletteKey::of(Kind::actions), "Ctrl+K"},
        {PaletteKey::of(Kind::toggleFavorite), "Ctrl+D"},
        {PaletteKey::of(Kind::copyRow), "Ctrl+C"},
        {PaletteKey::of(Kind::commandBackspace), "Ctrl+Backspace"},
        {PaletteKey::of(Kind::commandB), "Ctrl+B"},
        {PaletteKey::of(Kind::commandE), "Ctrl+E"},
        {PaletteKey::of(Kind::stop), "Ctrl+."},
        {PaletteKey::of(Kind::up), std::nullopt},
        {PaletteKey::of(Kind::pageDown), std::nullopt},
        {PaletteKey::of(Kind::settings), std::nullopt},
        {PaletteKey::commandNumber(3), std::nullopt},
        {PaletteKey::digit(7), std::nullopt},
    };
    for (const auto& [key, glyph] : rows) {
        SCOPED_TRACE(static_cast<int>(key.kind));
        EXPECT_EQ(key.glyph(), glyph);
    }
}

TEST(PaletteKey, EqualByCaseAndItsOwnPayload) {
    const std::hash<PaletteKey> hash;
    EXPECT_EQ(PaletteKey::enter(KeyModifiers::option()), PaletteKey::enter(KeyModifiers::option()));
    EXPECT_NE(PaletteKey::enter(KeyModifiers::option()), PaletteKey::enter(KeyModifiers::shift()));
    EXPECT_NE(hash(PaletteKey::enter(KeyModifiers::option())), hash(PaletteKey::enter(KeyModifiers::shift())));
    EXPECT_NE(PaletteKey::digit(1), PaletteKey::digit(2));
    EXPECT_NE(PaletteKey::digit(1), PaletteKey::commandNumber(1));
    EXPECT_NE(hash(PaletteKey::digit(1)), hash(PaletteKey::commandNumber(1)));
    // Payloads of other cases do not count.
    const PaletteKey staleUp{Kind::up, KeyModifiers::command(), 4};
    EXPECT_EQ(staleUp, PaletteKey::of(Kind::up));
    EXPECT_EQ(hash(staleUp), hash(PaletteKey::of(Kind::up)));
    const PaletteKey staleDigit{Kind::digit, KeyModifiers::command(), 4};
    EXPECT_EQ(staleDigit, PaletteKey::digit(4));
}

TEST(PaletteInput, EqualByCaseAndPayload) {
    const std::hash<PaletteInput> hash;
    EXPECT_EQ(PaletteInput::rowClicked("a"), PaletteInput::rowClicked("a"));
    EXPECT_NE(PaletteInput::rowClicked("a"), PaletteInput::rowDoubleClicked("a"));
    EXPECT_NE(hash(PaletteInput::rowClicked("a")), hash(PaletteInput::rowDoubleClicked("a")));
    EXPECT_NE(PaletteInput::toastAction("a"), PaletteInput::rowClicked("a"));
    EXPECT_NE(PaletteInput::textChanged(""), PaletteInput::resignedKey());
    EXPECT_NE(PaletteInput::key(PaletteKey::digit(1)), PaletteInput::key(PaletteKey::digit(2)));

    EXPECT_EQ(PaletteEffect::copyToPasteboard(""), PaletteEffect::copyToPasteboard(""));
    EXPECT_NE(PaletteEffect::copyToPasteboard(""), PaletteEffect::beep());
    EXPECT_NE(PaletteEffect::copyToPasteboard("a"), PaletteEffect::copyToPasteboard("b"));
}

}  // namespace
}  // namespace vexmoor
