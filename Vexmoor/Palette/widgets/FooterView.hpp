#pragma once

#include "Vexmoor/Palette/widgets/QtTextMeasuring.hpp"

#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {

class PaletteLabel;
class SymbolImageView;

// One key hint of the footer: its keys, then what they do, coloured by
// the hint's style. Spoken as keys, a blank and the label.
class FooterHintView final : public QWidget {
public:
    explicit FooterHintView(QWidget* parent = nullptr);

    // An equal hint changes nothing.
    void configure(const FooterHint& hint);
    const FooterHint& hint() const { return hint_; }
    const PaletteLabel& keysLabel() const { return *keysLabel_; }
    const PaletteLabel& textLabel() const { return *textLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContents();

    PaletteLabel* keysLabel_;
    PaletteLabel* textLabel_;
    FooterHint hint_;
    QtTextMeasuring measuring_;
};

// The strip at the palette's bottom: the selected row's key hints, the
// first shortened when it must be, later ones whole or hidden, and a pin
// at the right end while the palette is pinned.
class FooterView final : public QWidget {
public:
    explicit FooterView(QWidget* parent = nullptr);

    // Equal hints with the same pinned state change nothing. Hint views
    // are made on demand and kept; surplus ones are hidden.
    void apply(const std::vector<FooterHint>& hints, bool isPinned);

    const std::vector<FooterHintView*>& hintViews() const { return hintViews_; }
    const SymbolImageView& pinView() const { return *pinView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContents();

    std::vector<FooterHintView*> hintViews_;
    SymbolImageView* pinView_;
    std::vector<FooterHint> hints_;
    QtTextMeasuring measuring_;
};

// The line above the footer that follows a running sequence.
class ProgressLineView final : public QWidget {
public:
    explicit ProgressLineView(QWidget* parent = nullptr);

    // None shows as the empty text; the text already shown changes nothing.
    void apply(const std::optional<std::string>& text);
    const PaletteLabel& label() const { return *label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContents();

    PaletteLabel* label_;
    SymbolImageView* iconView_;
    QtTextMeasuring measuring_;
};

}  // namespace vexmoor
