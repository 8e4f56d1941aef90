#include "PaletteCore/Model/KeyCombo.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Json JSONCodec<KeyModifiers>::encode(KeyModifiers m) {
    return m.rawValue;
}

KeyModifiers JSONCodec<KeyModifiers>::decode(const Json& json) {
    return {fromJSON<std::int64_t>(json)};
}

Json JSONCodec<KeyCombo>::encode(const KeyCombo& combo) {
    return JSONObjectWriter().set("keyCode", combo.keyCode).set("modifiers", combo.modifiers).take();
}

KeyCombo JSONCodec<KeyCombo>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.keyCode = r.required<std::uint16_t>("keyCode"), .modifiers = r.required<KeyModifiers>("modifiers")};
}

}  // namespace vexmoor
