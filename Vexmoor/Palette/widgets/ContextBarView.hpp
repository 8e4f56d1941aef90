#pragma once

#include "Vexmoor/Palette/widgets/QtTextMeasuring.hpp"

#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <QWidget>

namespace vexmoor {

class ContextChipView;
class PaletteLabel;
class TrackColorDotView;

// The strip at the palette's top: the track's colour and name, then chips
// for an unconfirmed track, the selection and the front window on the left,
// and recording, macro recording and a warning from the right edge. It
// only shows the bar value it is given.
class ContextBarView final : public QWidget {
public:
    explicit ContextBarView(QWidget* parent = nullptr);

    const ContextBar& bar() const { return bar_; }
    // An equal value changes nothing.
    void setBar(const ContextBar& bar);

    const TrackColorDotView& trackDot() const { return *trackDot_; }
    const PaletteLabel& trackLabel() const { return *trackLabel_; }
    const ContextChipView& uncertainChip() const { return *uncertainChip_; }
    const ContextChipView& selectionChip() const { return *selectionChip_; }
    const ContextChipView& windowChip() const { return *windowChip_; }
    const ContextChipView& recordingChip() const { return *recordingChip_; }
    const ContextChipView& macroRecordingChip() const { return *macroRecordingChip_; }
    const ContextChipView& warningChip() const { return *warningChip_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void layoutContents();

    TrackColorDotView* trackDot_;
    PaletteLabel* trackLabel_;
    ContextChipView* uncertainChip_;
    ContextChipView* selectionChip_;
    ContextChipView* windowChip_;
    ContextChipView* recordingChip_;
    ContextChipView* macroRecordingChip_;
    ContextChipView* warningChip_;
    ContextBar bar_;
    QtTextMeasuring measuring_;
};

}  // namespace vexmoor
