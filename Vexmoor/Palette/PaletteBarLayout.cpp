/*
 * Computes pixel frames for the palette's context bar, footer hint row, single hint and progress
 * row from measured text. Text sizes are rounded up to whole pixels and vertical offsets are
 * centred and rounded. contextBarFrames fills the right group leftward from the right edge first,
 * then places the track dot, name and left chips rightward in the space that is left. footerFrames
 * places hints left to right with a 16-pixel gap and gives nullopt for each hint that does not
 * fit.
 */
#include "Vexmoor/Palette/PaletteBarLayout.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <algorithm>
#include <cmath>

namespace vexmoor::PaletteBarLayout {

namespace {

constexpr double chipHeight = 18;
// Right-group chips never reach left of this, whatever the bar's width.
constexpr double rightGroupLimit = 134;

double rounded(double value) { return std::round(value); }

// Rounding up keeps a fractional text width from clipping the last glyph.
TextSize natural(const std::string& text, PaletteFont font, const TextMeasuring& measuring) {
    const TextSize size = measuring.measure(text, font);
    return {std::ceil(size.width), std::ceil(size.height)};
}

}  // namespace

std::string recordingText() { return L("REC"); }
std::string macroRecordingText() { return L("REC Macro"); }

double chipWidth(const std::string& text, bool hasSymbol, const TextMeasuring& measuring) {
    // Text plus 15 for a symbol plus 14 of padding; e.g. text 40 wide with a symbol gives 69.
    return natural(text, PaletteFont::chip, measuring).width + (hasSymbol ? 15 : 0) + 14;
}

ContextBarFrames contextBarFrames(const ContextBar& bar, double width, double height, const TextMeasuring& measuring) {
    ContextBarFrames f;
    // E.g. a bar 30 high puts chips at y 6.
    const double chipY = rounded((height - chipHeight) / 2);

    double right = width - 14;
    auto placeRight = [&](std::optional<Rect>& frame, const std::string& text) {
        // A chip never crosses rightGroupLimit: with width 400, right is 386 and a chip may take
        // up to 252, so a 69-wide chip sits at x 317 and the next one ends at 311. Once right is
        // at or below 134 the chip gets width 0.
        const double w = std::min(chipWidth(text, true, measuring), std::max(right - rightGroupLimit, 0.0));
        frame = Rect{right - w, chipY, w, chipHeight};
        right -= w + 6;
    };
    if (bar.warning) placeRight(f.warning, *bar.warning);
    if (bar.isRecordingMacro) placeRight(f.macroRecording, macroRecordingText());
    if (bar.isCubaseRecording) placeRight(f.recording, recordingText());

    double x = 14;
    if (bar.trackName || bar.trackUncertain) {
        f.dot = Rect{14, rounded((height - 9) / 2), 9, 9};
        // The 9-wide dot starts at 14, so following content starts at 29 after a 6 gap.
        x = 29;
    }
    if (bar.trackName) {
        const TextSize size = natural(*bar.trackName, PaletteFont::trackName, measuring);
        // The track name takes at most half the space between x and the right group; e.g. x 29 and
        // right 311 cap it at 141.
        const double w = std::min(size.width, std::max((right - x) / 2, 0.0));
        f.trackLabel = Rect{x, rounded((height - size.height) / 2), w, size.height};
        x += w + 6;
    }
    auto placeLeft = [&](std::optional<Rect>& frame, const std::string& text) {
        const double n = chipWidth(text, false, measuring);
        // A chip that would run into the right group gets an empty Rect and x stays put, so a
        // later, narrower chip may still fit.
        if (x + n > right) {
            frame = Rect{};
            return;
        }
        frame = Rect{x, chipY, n, chipHeight};
        x += n + 6;
    };
    if (bar.trackUncertain) placeLeft(f.uncertain, uncertainText);
    if (bar.selection) placeLeft(f.selection, *bar.selection);
    if (bar.window) placeLeft(f.window, *bar.window);
    return f;
}

FooterFrames footerFrames(const std::vector<FooterHint>& hints, bool isPinned, double width, double height,
                          const TextMeasuring& measuring) {
    FooterFrames f;
    double right = width - 14;
    if (isPinned) {
        // The 14-wide pin sits at the right edge and reserves 24, its width plus a 10 gap.
        f.pin = Rect{right - 14, rounded((height - 14) / 2), 14, 14};
        right -= 24;
    }
    double x = 14;
    double free = std::max(right - 14, 0.0);
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const double n = natural(hints[i].keys, PaletteFont::footerKeys, measuring).width + 4 +
                         natural(hints[i].label, PaletteFont::footerLabel, measuring).width;
        // Only the first hint may be narrowed to the space free; later ones fit whole or are
        // skipped. E.g. width 300 leaves 272 free, so a 300-wide first hint is drawn 272 wide.
        const double w = i == 0 && free < n ? free : n;
        if (w > 0 && x + w <= right) {
            f.hints.push_back(Rect{x, 0, w, height});
            x += w + 16;
            free = std::max(right - x, 0.0);
        } else {
            f.hints.push_back(std::nullopt);
        }
    }
    return f;
}

HintFrames hintFrames(const FooterHint& hint, double width, double height, const TextMeasuring& measuring) {
    const TextSize keys = natural(hint.keys, PaletteFont::footerKeys, measuring);
    const TextSize label = natural(hint.label, PaletteFont::footerLabel, measuring);
    // Keys sit at the left and the label starts 4 after them, taking the rest of the width,
    // clamped at 0.
    return {Rect{0, rounded((height - keys.height) / 2), keys.width, keys.height},
            Rect{keys.width + 4, rounded((height - label.height) / 2), std::max(width - (keys.width + 4), 0.0),
                 label.height}};
}

ProgressFrames progressFrames(const std::string& text, double width, double height, const TextMeasuring& measuring) {
    const double h = natural(text, PaletteFont::progress, measuring).height;
    // A 14-square spinner at x 14, then text from 34 to 14 short of the right edge.
    return {Rect{14, rounded((height - 14) / 2), 14, 14},
            Rect{34, rounded((height - h) / 2), std::max(width - 34 - 14, 0.0), h}};
}

}  // namespace vexmoor::PaletteBarLayout
