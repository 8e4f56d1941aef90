#pragma once

#include "Vexmoor/Palette/TextMeasuring.hpp"

#include "PaletteCore/Presentation/PaletteViewState.hpp"
#include "PaletteCore/Support/Geometry.hpp"

#include <optional>
#include <string>
#include <vector>

// Positions inside the context bar, the footer and the progress line, as
// pure functions over text measures. Absent frames are hidden views.
namespace vexmoor::PaletteBarLayout {

struct ContextBarFrames {
    std::optional<Rect> dot;
    std::optional<Rect> trackLabel;
    // Left-group chips that do not fit get the empty rectangle at the origin
    // for this layout; later ones are still tried.
    std::optional<Rect> uncertain;
    std::optional<Rect> selection;
    std::optional<Rect> window;
    std::optional<Rect> recording;
    std::optional<Rect> macroRecording;
    std::optional<Rect> warning;
    friend bool operator==(const ContextBarFrames&, const ContextBarFrames&) = default;
};

// Chip texts the bar shows for its flags.
std::string recordingText();
std::string macroRecordingText();
inline constexpr const char* uncertainText = "?";

// A chip's natural width: its text, the symbol when it carries one, and
// its padding.
double chipWidth(const std::string& text, bool hasSymbol, const TextMeasuring& measuring);

ContextBarFrames contextBarFrames(const ContextBar& bar, double width, double height, const TextMeasuring& measuring);

struct FooterFrames {
    std::optional<Rect> pin;
    std::vector<std::optional<Rect>> hints;  // one per hint
    friend bool operator==(const FooterFrames&, const FooterFrames&) = default;
};

// The first hint shortens to the free width; later ones show whole or not
// at all, and a shorter one may still follow a dropped one.
FooterFrames footerFrames(const std::vector<FooterHint>& hints, bool isPinned, double width, double height,
                          const TextMeasuring& measuring);

struct HintFrames {
    Rect keys;
    Rect label;
    friend bool operator==(const HintFrames&, const HintFrames&) = default;
};

HintFrames hintFrames(const FooterHint& hint, double width, double height, const TextMeasuring& measuring);

struct ProgressFrames {
    Rect icon;
    Rect label;
    friend bool operator==(const ProgressFrames&, const ProgressFrames&) = default;
};

ProgressFrames progressFrames(const std::string& text, double width, double height, const TextMeasuring& measuring);

}  // namespace vexmoor::PaletteBarLayout
