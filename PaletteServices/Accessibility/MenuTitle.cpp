#include "PaletteServices/Accessibility/MenuTitle.hpp"

#include "PaletteCore/Support/Unicode.hpp"

namespace vexmoor::MenuTitle {

std::string normalized(std::string_view title) {
    std::string_view text = title.substr(0, title.find('\t'));
    text = unicode::trimmedWhitespaceAndNewlines(text);
    // "Export... …" loses both: each removal may uncover another.
    for (;;) {
        if (text.ends_with("\u2026"))
            text.remove_suffix(3);  // the ellipsis is three bytes in UTF-8
        else if (text.ends_with("..."))
            text.remove_suffix(3);
        else
            break;
        text = unicode::trimmedWhitespaceAndNewlines(text);
    }
    const std::string folded = unicode::foldCaseDiacriticsAndWidth(text);

    std::string out;
    out.reserve(folded.size());
    std::size_t pos = 0;
    bool pendingSpace = false;
    while (pos < folded.size()) {
        const std::size_t start = pos;
        const char32_t c = unicode::decodeScalar(folded, pos);
        if (unicode::isWhiteSpace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out.push_back(' ');
        pendingSpace = false;
        out.append(folded, start, pos - start);
    }
    return out;
}

}  // namespace vexmoor::MenuTitle
