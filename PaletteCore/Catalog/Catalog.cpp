/*
 * Holds one shared empty catalog, built on first use, whose fingerprint is made from no commands.
 */
#include "PaletteCore/Catalog/Catalog.hpp"

#include "PaletteCore/Catalog/CatalogFingerprint.hpp"

namespace vexmoor {

const Catalog& Catalog::empty() {
    static const Catalog catalog{.fingerprint = CatalogFingerprint::make({})};
    return catalog;
}

}  // namespace vexmoor
