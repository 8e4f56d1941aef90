#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor {
namespace {

std::string normalizedKey(std::string key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'a' && c <= 'z') key[0] = static_cast<char>(c - 'a' + 'A');
        return key;
    }
    if (unicode::isASCII(key) || !unicode::isSingleCharacter(key)) return key;
    std::string upper = unicode::uppercased(key);
    return unicode::isSingleCharacter(upper) ? upper : key;
}

}  // namespace

KeyStroke::KeyStroke(KeyModifiers modifiers, std::string key)
    : modifiers_(modifiers), key_(normalizedKey(std::move(key))) {}

KeyStroke KeyStroke::verbatim(KeyModifiers modifiers, std::string key) {
    KeyStroke stroke;
    stroke.modifiers_ = modifiers;
    stroke.key_ = std::move(key);
    return stroke;
}

std::optional<KeyStroke> KeyStroke::fromCubaseNotation(std::string_view text) {
    KeyModifiers modifiers;
    std::string_view rest = text;
    for (bool absorbed = true; absorbed;) {
        absorbed = false;
        for (const auto& [prefix, modifier] : modifierPrefixes) {
            // A prefix needs a character after it: "Command+" alone is a key.
            if (rest.size() > prefix.size() && unicode::hasCharacterPrefix(rest, prefix)) {
                rest.remove_prefix(prefix.size());
                modifiers.insert(modifier);
                absorbed = true;
                break;
            }
        }
    }
    if (rest.empty()) return std::nullopt;
    return KeyStroke(modifiers, std::string(rest));
}

std::string KeyStroke::cubaseNotation() const {
    std::string out;
    for (const auto& [prefix, modifier] : modifierPrefixes)
        if (modifiers_.contains(modifier)) out += prefix;
    return out + key_;
}

std::string KeyStroke::displayString() const { return ShortcutFormatter::display(*this); }

bool operator==(const KeyStroke& a, const KeyStroke& b) {
    return a.modifiers_ == b.modifiers_ && unicode::equal(a.key_, b.key_);
}

Json JSONCodec<KeyStroke>::encode(const KeyStroke& stroke) {
    return JSONObjectWriter().set("modifiers", stroke.modifiers()).set("key", stroke.key()).take();
}

KeyStroke JSONCodec<KeyStroke>::decode(const Json& json) {
    JSONObjectReader r(json);
    auto modifiers = r.required<KeyModifiers>("modifiers");
    return KeyStroke::verbatim(modifiers, r.required<std::string>("key"));
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::KeyStroke>::operator()(const vexmoor::KeyStroke& stroke) const {
    std::size_t seed = std::hash<std::int64_t>{}(stroke.modifiers().rawValue);
    vexmoor::hashCombine(seed, vexmoor::unicode::hash(stroke.key()));
    return seed;
}
