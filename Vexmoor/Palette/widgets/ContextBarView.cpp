/*
 * Shows a `ContextBar` value as a strip of child widgets. The constructor creates every label and
 * chip up front and sets the texts that never change. `setBar` stores a new value, and `render`
 * copies its colour and variable texts into the children. `layoutContents` asks `PaletteBarLayout`
 * for one frame per child and places or hides each; it runs again on every resize, so the chips
 * shown follow the bar's width.
 */
#include "Vexmoor/Palette/widgets/ContextBarView.hpp"

#include "Vexmoor/Palette/PaletteBarLayout.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

namespace {

// An absent text becomes an empty `QString`, so a field cleared in the bar blanks its child
// instead of leaving the old text.
QString toQString(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}


}  // namespace

ContextBarView::ContextBarView(QWidget* parent)
    : QWidget(parent),
      trackDot_(new TrackColorDotView(this)),
      trackLabel_(paletteLabel(PaletteFont::trackName, AppColor::label, this)),
      uncertainChip_(new ContextChipView(ContextChipView::Style::warning, std::nullopt, this)),
      selectionChip_(new ContextChipView(ContextChipView::Style::neutral, std::nullopt, this)),
      windowChip_(new ContextChipView(ContextChipView::Style::neutral, std::nullopt, this)),
      recordingChip_(new ContextChipView(ContextChipView::Style::recording, std::string("record.circle"), this)),
      macroRecordingChip_(
          new ContextChipView(ContextChipView::Style::recording, std::string("record.circle"), this)),
      warningChip_(new ContextChipView(ContextChipView::Style::warning,
                                       std::string("exclamationmark.triangle.fill"), this)) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(L("Context")));
    uncertainChip_->setText(PaletteBarLayout::uncertainText);
    // Its text never changes, so the spoken label set after it stays.
    uncertainChip_->setAccessibleName(QString::fromStdString(L("Track not confirmed yet")));
    recordingChip_->setText(QString::fromStdString(PaletteBarLayout::recordingText()));
    macroRecordingChip_->setText(QString::fromStdString(PaletteBarLayout::macroRecordingText()));
    // Renders the default bar once, so the children have texts and frames before any `setBar`.
    render();
}

void ContextBarView::setBar(const ContextBar& bar) {
    if (bar == bar_) return;
    // Stored before `render`, which reads only `bar_`.
    bar_ = bar;
    render();
}

void ContextBarView::render() {
    if (bar_.trackColor) {
        const RGBA& c = *bar_.trackColor;
        // `QColor::fromRgbF` takes floats in the 0 to 1 range, so the double components are
        // narrowed.
        trackDot_->setColor(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha)));
    } else {
        trackDot_->setColor(std::nullopt);
    }
    trackLabel_->setText(toQString(bar_.trackName));
    selectionChip_->setText(toQString(bar_.selection));
    windowChip_->setText(toQString(bar_.window));
    warningChip_->setText(toQString(bar_.warning));
    // Layout follows every render because the frames are computed from `bar_`.
    layoutContents();
}

void ContextBarView::resizeEvent(QResizeEvent*) { layoutContents(); }

void ContextBarView::layoutContents() {
    const auto frames = PaletteBarLayout::contextBarFrames(bar_, width(), height(), measuring_);
    placeOrHide(*trackDot_, frames.dot);
    placeOrHide(*trackLabel_, frames.trackLabel);
    placeOrHide(*uncertainChip_, frames.uncertain);
    placeOrHide(*selectionChip_, frames.selection);
    placeOrHide(*windowChip_, frames.window);
    placeOrHide(*recordingChip_, frames.recording);
    placeOrHide(*macroRecordingChip_, frames.macroRecording);
    placeOrHide(*warningChip_, frames.warning);
}

}  // namespace vexmoor
