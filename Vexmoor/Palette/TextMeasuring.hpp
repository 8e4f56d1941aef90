#pragma once

#include <string_view>

namespace vexmoor {

// The fonts of the palette's labels; the widgets map each to a real font.
enum class PaletteFont {
    searchField,  // 20 points
    modeBanner,   // 11.5 points, medium
    rowTitle,     // 13.5 points
    rowSubtitle,  // 11 points
    rowReason,    // 11 points, medium
    rowDetail,    // 11.5 points
    rowShortcut,  // 12 points, monospaced digits
    header,       // 11 points, semibold
    chip,         // a context chip's label
    trackName,    // the context bar's track label
    footerKeys,   // 11.5 points, semibold
    footerLabel,  // 11.5 points
    progress,     // the progress line's label
};

struct TextSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const TextSize&, const TextSize&) = default;
};

// Natural size of one line of text, so that every size and position of the
// palette is computed without a widget (and tested without fonts).
class TextMeasuring {
public:
    virtual ~TextMeasuring() = default;
    virtual TextSize measure(std::string_view text, PaletteFont font) const = 0;
};

}  // namespace vexmoor
