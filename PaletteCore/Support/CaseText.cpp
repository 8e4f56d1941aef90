#include "PaletteCore/Support/CaseText.hpp"


namespace vexmoor {

CaseText& CaseText::raw(std::string_view label, std::string_view value) {
    text_ += open_ ? ", " : "(";
    open_ = true;
    if (!label.empty()) {
        text_ += label;
        text_ += ": ";
    }
    text_ += value;
    return *this;
}

}  // namespace vexmoor
