#include "PaletteServices/System/LoginItem.hpp"

#include "PaletteCore/Support/QuotedText.hpp"

namespace vexmoor {

LoginItemError LoginItemError::unsafePath(const std::string& path) {
    return LoginItemError("unsafePath(" + quotedText(path) + ")", path);
}

}  // namespace vexmoor
