#include "PaletteCore/Catalog/Catalog.hpp"

namespace vexmoor {

const Catalog& Catalog::empty() {
    // The FNV-1a offset basis: the fingerprint of an empty command map.
    static const Catalog catalog{.fingerprint = "811c9dc5"};
    return catalog;
}

}  // namespace vexmoor
