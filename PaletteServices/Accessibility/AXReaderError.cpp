#include "PaletteServices/Accessibility/AXReaderError.hpp"

#include <string>

namespace vexmoor {
namespace {

std::string describe(AXReaderError::Kind kind, AXFailureKind failure) {
    if (kind == AXReaderError::Kind::targetChanged) return "targetChanged";
    return "menuBarUnavailable(" + std::string(toString(failure)) + ")";
}

}  // namespace

AXReaderError::AXReaderError(Kind kind, AXFailureKind failure)
    : std::runtime_error(describe(kind, failure)), kind_(kind), failure_(failure) {}

AXReaderError AXReaderError::menuBarUnavailable(AXFailureKind failure) {
    return AXReaderError(Kind::menuBarUnavailable, failure);
}

AXReaderError AXReaderError::targetChanged() { return AXReaderError(Kind::targetChanged, AXFailureKind::unknown); }

}  // namespace vexmoor
