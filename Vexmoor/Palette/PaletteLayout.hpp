#pragma once

#include "Vexmoor/Palette/PaletteListItem.hpp"
#include "Vexmoor/Palette/TextMeasuring.hpp"

#include "PaletteCore/Presentation/PaletteViewState.hpp"
#include "PaletteCore/Support/Geometry.hpp"

#include <optional>
#include <string>
#include <vector>

// Every size and position of the palette's content, as pure functions; the
// widgets only paint the rectangles. y grows downwards.
namespace vexmoor::PaletteLayout {

inline constexpr double rowHeight = 40;
inline constexpr double headerHeight = 24;
inline constexpr double minimumPanelWidth = 560;

// The section heights, top to bottom.
struct Stack {
    double contextBar = 30;
    double search = 46;
    double modeBanner = 0;
    double list = 0;
    double progress = 0;
    double footer = 30;
    friend bool operator==(const Stack&, const Stack&) = default;
};

// maxRows below 1 counts as 1; the list shows the rest by scrolling.
Stack stack(const PaletteViewState& state, int maxRows);

// The content's height: the sections plus the one-point separators (the
// one above the list only exists with a list).
double contentHeight(const Stack& stack);

// What the mode banner says; empty in search mode.
std::string modeText(const PaletteMode& mode);

struct ContentFrames {
    Rect contextBar;
    Rect contextSeparator;
    Rect searchIcon;
    Rect field;
    std::optional<Rect> modeLabel;  // absent: hidden
    std::optional<Rect> listSeparator;
    std::optional<Rect> list;
    std::optional<Rect> progress;
    Rect footerSeparator;
    Rect footer;
    Rect leftHandle;
    Rect rightHandle;
    friend bool operator==(const ContentFrames&, const ContentFrames&) = default;
};

ContentFrames contentFrames(const Stack& stack, double width, double height, const std::string& modeText,
                            const TextMeasuring& measuring);

// The width a drag on an edge handle proposes: the left edge grows to the
// left, the right one to the right; never below the minimum panel width.
enum class Edge { left, right };
double resizedWidth(Edge edge, double startWidth, double startMouseX, double mouseX);

// Frames of a result row's subviews; absent ones are hidden.
struct RowFrames {
    Rect icon;
    Rect title;
    std::optional<Rect> subtitle;
    std::optional<Rect> reason;
    std::optional<Rect> detail;
    std::optional<Rect> shortcut;
    std::optional<Rect> learned;
    std::optional<Rect> star;
    friend bool operator==(const RowFrames&, const RowFrames&) = default;
};

RowFrames rowFrames(const PaletteRow& row, bool showsShortcut, double width, double height,
                    const TextMeasuring& measuring);

// The title of a header cell, 3 points above its bottom edge.
Rect headerTitleFrame(const std::string& title, double width, double height, const TextMeasuring& measuring);

}  // namespace vexmoor::PaletteLayout
