#include "PaletteCore/Presentation/PaletteInput.hpp"

#include "PaletteCore/Shortcuts/KeyText.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

std::optional<std::string> PaletteKey::glyph() const {
    const KeyModifiers command = KeyModifiers::command();
    switch (kind) {
        case Kind::enter:
            if (modifiers.isSubset(KeyModifiers::option() | KeyModifiers::shift())) return KeyText::combination(modifiers, "Return");
            return std::nullopt;
        case Kind::tab:
            return KeyText::keyName("Tab");
        case Kind::escape:
            return KeyText::keyName("Esc");
        case Kind::actions:
            return KeyText::combination(command, "K");
        case Kind::toggleFavorite:
            return KeyText::combination(command, "D");
        case Kind::copyRow:
            return KeyText::combination(command, "C");
        case Kind::commandBackspace:
            return KeyText::combination(command, "Backspace");
        case Kind::commandB:
            return KeyText::combination(command, "B");
        case Kind::commandE:
            return KeyText::combination(command, "E");
        case Kind::stop:
            return KeyText::combination(command, ".");
        case Kind::up:
        case Kind::down:
        case Kind::pageUp:
        case Kind::pageDown:
        case Kind::commandNumber:
        case Kind::digit:
        case Kind::settings:
            return std::nullopt;
    }
    return std::nullopt;
}

bool operator==(const PaletteKey& a, const PaletteKey& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case PaletteKey::Kind::enter:
            return a.modifiers == b.modifiers;
        case PaletteKey::Kind::commandNumber:
        case PaletteKey::Kind::digit:
            return a.number == b.number;
        default:
            return true;
    }
}

}  // namespace vexmoor

using vexmoor::hashFields;

std::size_t std::hash<vexmoor::PaletteKey>::operator()(const vexmoor::PaletteKey& k) const noexcept {
    using Kind = vexmoor::PaletteKey::Kind;
    switch (k.kind) {
        case Kind::enter:
            return hashFields(k.kind, k.modifiers);
        case Kind::commandNumber:
        case Kind::digit:
            return hashFields(k.kind, k.number);
        default:
            return hashFields(k.kind);
    }
}

std::size_t std::hash<vexmoor::PaletteInput>::operator()(const vexmoor::PaletteInput& input) const noexcept {
    using I = vexmoor::PaletteInput;
    const std::size_t kind = input.value().index();
    return std::visit(vexmoor::Overloaded{
                          [&](const I::TextChanged& c) { return hashFields(kind, c.text); },
                          [&](const I::Key& c) { return hashFields(kind, c.key); },
                          [&](const I::RowClicked& c) { return hashFields(kind, c.id); },
                          [&](const I::RowDoubleClicked& c) { return hashFields(kind, c.id); },
                          [&](const I::ToastAction& c) { return hashFields(kind, c.id); },
                          [&](const I::ResignedKey&) { return hashFields(kind); },
                      },
                      input.value());
}

std::size_t std::hash<vexmoor::PaletteEffect>::operator()(const vexmoor::PaletteEffect& e) const noexcept {
    using Kind = vexmoor::PaletteEffect::Kind;
    return e.kind == Kind::copyToPasteboard ? hashFields(e.kind, e.text) : hashFields(e.kind);
}
