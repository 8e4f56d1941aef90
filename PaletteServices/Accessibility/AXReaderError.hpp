#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"
#include "PaletteServices/Accessibility/AXReadError.hpp"

#include <stdexcept>

namespace vexmoor {

// Why a menu walk gave up. Prints as the case with its payload:
// menuBarUnavailable(notTrusted), targetChanged.
class AXReaderError : public std::runtime_error, public Transferable<AXReaderError> {
public:
    enum class Kind {
        menuBarUnavailable,  // the menu bar or one of its menus cannot be read
        targetChanged,       // the reader was pointed elsewhere, or reset, mid-walk
    };

    static AXReaderError menuBarUnavailable(AXFailureKind failure);
    static AXReaderError targetChanged();

    Kind kind() const { return kind_; }
    // The failure of menuBarUnavailable; unknown for targetChanged.
    AXFailureKind failure() const { return failure_; }

    friend bool operator==(const AXReaderError& a, const AXReaderError& b) {
        return a.kind_ == b.kind_ && a.failure_ == b.failure_;
    }

private:
    AXReaderError(Kind kind, AXFailureKind failure);

    Kind kind_;
    AXFailureKind failure_;
};

}  // namespace vexmoor
