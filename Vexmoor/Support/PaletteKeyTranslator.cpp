/*
 * Maps a key press, given as a Mac key code and modifiers, to the palette's action. Return and
 * keypad Enter win under any modifiers; after them, no modifiers, Control alone and Command alone
 * each have their own tables, and any other modifier set gives none.
 */
#include "Vexmoor/Support/PaletteKeyTranslator.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vexmoor {

namespace {

using Kind = PaletteKey::Kind;

// Searches the small table in order and returns the first entry with the key code, or none when no
// entry has it.
template <class Value, std::size_t N>
std::optional<Value> lookUp(const std::array<std::pair<std::uint16_t, Value>, N>& table, std::uint16_t keyCode) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == keyCode; });
    if (found == table.end()) return std::nullopt;
    return found->second;
}

constexpr std::array<std::pair<std::uint16_t, Kind>, 6> bareKeys{{
    {126, Kind::up},
    {125, Kind::down},
    {116, Kind::pageUp},
    {121, Kind::pageDown},
    {48, Kind::tab},
    {53, Kind::escape},
}};

constexpr std::array<std::pair<std::uint16_t, Kind>, 7> commandKeys{{
    {40, Kind::actions},
    {2, Kind::toggleFavorite},
    {51, Kind::commandBackspace},
    {11, Kind::commandB},
    {14, Kind::commandE},
    {43, Kind::settings},
    {47, Kind::stop},
}};

// The top-row digits 1 to 9; 0 has no Command entry.
constexpr std::array<std::pair<std::uint16_t, int>, 9> commandDigitKeys{{
    {18, 1}, {19, 2}, {20, 3}, {21, 4}, {23, 5}, {22, 6}, {26, 7}, {28, 8}, {25, 9},
}};

// The slot picker's digits: top-row 0, the keypad and the top-row 1 to 9.
constexpr std::array<std::pair<std::uint16_t, int>, 11> ownDigitKeys{{
    {29, 0}, {82, 0}, {83, 1}, {84, 2}, {85, 3}, {86, 4}, {87, 5}, {88, 6}, {89, 7}, {91, 8}, {92, 9},
}};

constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t keypadEnter = 76;
constexpr std::uint16_t keyC = 8;
constexpr std::uint16_t keyP = 35;
constexpr std::uint16_t keyN = 45;

// Lets each branch return a key's action as the optional result.
std::optional<PaletteKeyAction> keyAction(PaletteKey key) { return PaletteKeyAction::of(key); }

}  // namespace

std::optional<PaletteKeyAction> PaletteKeyTranslator::action(std::uint16_t keyCode, KeyModifiers modifiers,
                                                             const PaletteMode& mode, bool fieldHasSelection) {
    // The modifiers are passed on, so Enter with any modifier set still reaches PaletteKey::enter.
    if (keyCode == returnKey || keyCode == keypadEnter) return keyAction(PaletteKey::enter(modifiers));

    if (modifiers.isEmpty()) {
        if (auto kind = lookUp(bareKeys, keyCode)) return keyAction(PaletteKey::of(*kind));
        // Bare digits count only in the slot picker, with commandDigitKeys as the fallback;
        // outside the picker, or for a key in neither table, the result is none.
        if (mode.kind == PaletteMode::Kind::slotPicker) {
            auto digit = lookUp(ownDigitKeys, keyCode);
            if (!digit) digit = lookUp(commandDigitKeys, keyCode);
            if (digit) return keyAction(PaletteKey::digit(*digit));
        }
        return std::nullopt;
    }
    // Modifier sets are compared whole, so Control with Shift added matches neither this branch
    // nor the Command one.
    if (modifiers == KeyModifiers::control()) {
        if (keyCode == keyP) return keyAction(PaletteKey::of(Kind::up));
        if (keyCode == keyN) return keyAction(PaletteKey::of(Kind::down));
        return std::nullopt;
    }
    if (modifiers == KeyModifiers::command()) {
        // C copies the field's selection when it has one, else the row.
        if (keyCode == keyC)
            return fieldHasSelection ? PaletteKeyAction::copySelection() : PaletteKeyAction::of(PaletteKey::of(Kind::copyRow));
        if (auto kind = lookUp(commandKeys, keyCode)) return keyAction(PaletteKey::of(*kind));
        // A top-row digit 1 to 9 becomes commandNumber; top-row 0 is in no table here and gives
        // none.
        if (auto digit = lookUp(commandDigitKeys, keyCode)) return keyAction(PaletteKey::commandNumber(*digit));
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace vexmoor
