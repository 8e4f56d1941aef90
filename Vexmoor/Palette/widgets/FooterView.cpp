/*
 * Draws the palette's bottom strips. `FooterView` keeps a pool of `FooterHintView` children that
 * only grows, configures one view per hint, and hides any view the layout gives no frame; the pin
 * symbol takes a layout-given place while pinned. `ProgressLineView` shows one optional text
 * beside a fixed symbol. Each view lays itself out again after a content change and on resize,
 * measuring text with its own `QtTextMeasuring`.
 */
#include "Vexmoor/Palette/widgets/FooterView.hpp"

#include "Vexmoor/Palette/PaletteBarLayout.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

namespace {

struct HintColors {
    AppColor keys;
    AppColor label;
};

// Keys and label share one colour, except in the normal style, where the keys stand out against a
// secondary-coloured label.
HintColors colors(FooterHint::Style style) {
    switch (style) {
        case FooterHint::Style::normal: return {AppColor::label, AppColor::secondaryLabel};
        case FooterHint::Style::destructive: return {AppColor::red, AppColor::red};
        case FooterHint::Style::disabled: return {AppColor::tertiaryLabel, AppColor::tertiaryLabel};
    }
    // Reached only for a style outside the listed ones.
    return {AppColor::label, AppColor::secondaryLabel};
}

// Reads the text back from the label, so the layout measures exactly what is shown.
std::string text(const PaletteLabel& label) { return label.text().toStdString(); }

}  // namespace

FooterHintView::FooterHintView(QWidget* parent)
    : QWidget(parent),
      keysLabel_(paletteLabel(PaletteFont::footerKeys, AppColor::label, this)),
      textLabel_(paletteLabel(PaletteFont::footerLabel, AppColor::secondaryLabel, this)) {
    setFocusPolicy(Qt::NoFocus);
    // The hint only displays; mouse events pass through to the footer beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FooterHintView::configure(const FooterHint& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    keysLabel_->setText(QString::fromStdString(hint.keys));
    textLabel_->setText(QString::fromStdString(hint.label));
    const HintColors c = colors(hint.style);
    keysLabel_->setTextColor(c.keys);
    textLabel_->setTextColor(c.label);
    setAccessibleName(QString::fromStdString(hint.keys + " " + hint.label));
    layoutContents();
}

void FooterHintView::resizeEvent(QResizeEvent*) { layoutContents(); }

void FooterHintView::layoutContents() {
    const auto frames = PaletteBarLayout::hintFrames(hint_, width(), height(), measuring_);
    keysLabel_->setGeometry(toQRect(frames.keys));
    textLabel_->setGeometry(toQRect(frames.label));
}

FooterView::FooterView(QWidget* parent) : QWidget(parent), pinView_(new SymbolImageView(this)) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(L("Shortcuts")));
    pinView_->setImage(SymbolImages::image("pin.fill", 11, FontWeight::regular));
    pinView_->setTint(AppColor::accentText);
    const QString pinned = QString::fromStdString(L("Pinned: stays open after running"));
    pinView_->setAccessibleName(pinned);
    pinView_->setToolTip(pinned);
    // Tool tips need the mouse.
    pinView_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    pinView_->hide();
}

void FooterView::apply(const std::vector<FooterHint>& hints, bool isPinned) {
    // `isVisibleTo(this)` reports the pin's own shown state relative to the footer, so the check
    // holds even while the footer itself is hidden.
    if (hints == hints_ && pinView_->isVisibleTo(this) == isPinned) return;
    hints_ = hints;
    while (hintViews_.size() < hints_.size()) hintViews_.push_back(new FooterHintView(this));
    for (std::size_t i = 0; i < hints_.size(); ++i) hintViews_[i]->configure(hints_[i]);
    pinView_->setVisible(isPinned);
    layoutContents();
}

void FooterView::resizeEvent(QResizeEvent*) { layoutContents(); }

void FooterView::layoutContents() {
    // The pin's visibility stands for the pinned state, which `apply` sets before calling this.
    const bool pinned = pinView_->isVisibleTo(this);
    const auto frames = PaletteBarLayout::footerFrames(hints_, pinned, width(), height(), measuring_);
    if (frames.pin) pinView_->setGeometry(toQRect(*frames.pin));
    for (std::size_t i = 0; i < hintViews_.size(); ++i) {
        // Views past the layout's hint list, and hints the layout could not fit, get no frame and
        // are hidden. Example: with 5 views, 3 hints and room for 2, views 0 and 1 show and views
        // 2 to 4 hide.
        const std::optional<Rect> frame = i < frames.hints.size() ? frames.hints[i] : std::nullopt;
        hintViews_[i]->setVisible(frame.has_value());
        if (frame) hintViews_[i]->setGeometry(toQRect(*frame));
    }
}

ProgressLineView::ProgressLineView(QWidget* parent)
    : QWidget(parent),
      label_(paletteLabel(PaletteFont::progress, AppColor::secondaryLabel, this)),
      iconView_(new SymbolImageView(this)) {
    setFocusPolicy(Qt::NoFocus);
    iconView_->setImage(SymbolImages::image("arrow.triangle.2.circlepath", 11, FontWeight::semibold));
    iconView_->setTint(AppColor::accentText);
}

void ProgressLineView::apply(const std::optional<std::string>& text) {
    const QString shown = text ? QString::fromStdString(*text) : QString();
    // The comparison is with the label's text, so none and an empty string count as the same and
    // neither triggers a re-layout.
    if (shown == label_->text()) return;
    label_->setText(shown);
    layoutContents();
}

void ProgressLineView::resizeEvent(QResizeEvent*) { layoutContents(); }

void ProgressLineView::layoutContents() {
    // Measures the label's current text, so the frames follow the last text `apply` set.
    const auto frames = PaletteBarLayout::progressFrames(text(*label_), width(), height(), measuring_);
    iconView_->setGeometry(toQRect(frames.icon));
    label_->setGeometry(toQRect(frames.label));
}

}  // namespace vexmoor
