#include "PaletteCore/Cubase/CubaseProduct.hpp"

namespace vexmoor {

std::filesystem::path scriptDirectory(CubaseProduct product, const std::filesystem::path& home, AppVariant variant) {
    return home / "Documents" / "Steinberg" / toString(product) / "MIDI Remote" / "Driver Scripts" / "Local" / "Tesk" /
           scriptDeviceName(variant);
}

}  // namespace vexmoor
