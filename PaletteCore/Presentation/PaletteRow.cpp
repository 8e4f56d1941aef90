#include "PaletteCore/Presentation/PaletteRow.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {

std::vector<UTF16Range> PaletteRow::drawnHighlights() const {
    const std::size_t length = unicode::utf16Length(title);
    std::vector<UTF16Range> drawn;
    for (const UTF16Range& range : highlights) {
        const UTF16Range clipped{std::min(range.lowerBound, length), std::min(range.upperBound, length)};
        if (clipped.lowerBound < clipped.upperBound) drawn.push_back(clipped);
    }
    return drawn;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::PaletteRow>::operator()(const vexmoor::PaletteRow& r) const noexcept {
    return vexmoor::hashFields(r.id, r.icon, r.title, r.highlights, r.subtitle, r.detail, r.shortcut, r.color,
                               r.isFavorite, r.isLearned, r.unavailableReason, r.disabledReason);
}
