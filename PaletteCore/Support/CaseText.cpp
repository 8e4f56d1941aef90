#include "PaletteCore/Support/CaseText.hpp"

#include <cstdio>

namespace vexmoor {

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char escaped[10];
                    std::snprintf(escaped, sizeof escaped, "\\u{%X}", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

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
