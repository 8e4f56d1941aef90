// Key notation from both sides. A Cubase key string reads as a stroke whose
// notation reads back as the same stroke; a key the layout types gives a
// stroke (or none) whose notation reads back too; what the user types in
// the palette's key mode parses without harm, and so do the display forms.
//
// Input: a modifier byte, a key code byte, then the text.

#include "FuzzSupport.hpp"

#include "PaletteCore/Shortcuts/CubaseKeyNotation.hpp"
#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"
#include "PaletteCore/Shortcuts/ShortcutQuery.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

using namespace vexmoor;

namespace {

void requireNotationReadsBack(const KeyStroke& stroke, const char* property) {
    fuzz::require(KeyStroke::fromCubaseNotation(stroke.cubaseNotation()) == stroke, property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The four named modifiers, in the bits the domain uses.
    KeyModifiers modifiers;
    for (std::size_t bit = 0; bit < KeyStroke::modifierPrefixes.size(); ++bit)
        if (data[0] & (1u << bit)) modifiers.insert(KeyStroke::modifierPrefixes[bit].modifier);
    const KeyCombo combo{.keyCode = data[1], .modifiers = modifiers};
    const std::string_view text = fuzz::text(data + 2, size - 2);

    if (const auto stroke = KeyStroke::fromCubaseNotation(text)) {
        requireNotationReadsBack(*stroke, "a Cubase key string reads back as the same stroke");
        fuzz::require(fromJSON<KeyStroke>(toJSON(*stroke)) == *stroke, "a stroke reads back from JSON");
        ShortcutFormatter::display(*stroke);
    }
    ShortcutFormatter::displayCubaseNotation(text);

    const std::string_view character = unicode::firstCharacter(text);
    if (const auto stroke = CubaseKeyNotation::stroke(combo, character))
        requireNotationReadsBack(*stroke, "the stroke of a typed key reads back from its notation");
    if (const auto stroke = CubaseKeyNotation::stroke(combo, std::nullopt))
        requireNotationReadsBack(*stroke, "the stroke of a named key reads back from its notation");

    ShortcutQuery::parseModifiers(text);
    if (const auto stroke = ShortcutQuery::parseStroke(text)) ShortcutFormatter::display(*stroke);
    HotkeyValidator::check(combo, character, ShortcutIndex());
    return 0;
}
