#include "PaletteServices/Accessibility/MenuEntry.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

namespace vexmoor {

Json JSONCodec<MenuEntry>::encode(const MenuEntry& entry) {
    return JSONObjectWriter().set("path", entry.path).set("isEnabled", entry.isEnabled).take();
}

MenuEntry JSONCodec<MenuEntry>::decode(const Json& json) {
    JSONObjectReader r(json);
    return {.path = r.required<MenuPath>("path"), .isEnabled = r.required<bool>("isEnabled")};
}

}  // namespace vexmoor
