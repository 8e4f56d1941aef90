/*
 * Assembles the whole palette panel: translucent background, context bar, search field with mode
 * banner, result list, progress line, footer, and one resize handle at each side. `apply` pushes a
 * `PaletteViewState` into each child, recomputes the vertical stack with `PaletteLayout`, and
 * returns the content height the panel should take. `layoutContents` places every child from
 * frames derived from that stack and the current size. The handles only report proposed widths
 * through `onResize`. `followAppearance` reapplies the material and field colours when the
 * widget's palette changes.
 */
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"

#include "Vexmoor/Palette/PaletteListItem.hpp"
#include "Vexmoor/Palette/widgets/ContextBarView.hpp"
#include "Vexmoor/Palette/widgets/FooterView.hpp"
#include "Vexmoor/Palette/widgets/PaletteListView.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace vexmoor {

namespace {

// The corner radius given to the translucent background.
constexpr double paletteCornerRadius = 12;


}  // namespace

PaletteResizeHandle::PaletteResizeHandle(PaletteLayout::Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::SizeHorCursor);
}

void PaletteResizeHandle::mousePressEvent(QMouseEvent* event) {
    // Taken here, so the press never starts a drag of the panel.
    event->accept();
    // The press position and the window width are read once. Each later move derives the width
    // from them, not from the previous move, so steps never accumulate.
    startMouseX_ = event->globalPosition().x();
    // `window()` is the top-level widget, so this is the panel's width, not the handle's.
    startWidth_ = window()->width();
}

void PaletteResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    propose(*event, false);
}

void PaletteResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release is the only call with `ended` true, the point at which the width is to be
    // remembered.
    propose(*event, true);
}

void PaletteResizeHandle::propose(const QMouseEvent& event, bool ended) {
    // Without a listener, a drag has no effect.
    if (!onResize) return;
    onResize(PaletteLayout::resizedWidth(edge_, startWidth_, startMouseX_, event.globalPosition().x()), ended);
}

PaletteContentView::PaletteContentView(QWidget* parent)
    : QWidget(parent),
      background_(new TranslucentBackground(paletteCornerRadius, this)),
      contextBar_(new ContextBarView(this)),
      contextSeparator_(new PaletteSeparatorView(this)),
      searchIcon_(new SymbolImageView(this)),
      field_(new QLineEdit(this)),
      modeLabel_(paletteLabel(PaletteFont::modeBanner, AppColor::secondaryLabel, this)),
      listSeparator_(new PaletteSeparatorView(this)),
      listView_(new PaletteListView(this)),
      progressView_(new ProgressLineView(this)),
      footerSeparator_(new PaletteSeparatorView(this)),
      footerView_(new FooterView(this)),
      leftHandle_(new PaletteResizeHandle(PaletteLayout::Edge::left, this)),
      rightHandle_(new PaletteResizeHandle(PaletteLayout::Edge::right, this)) {
    searchIcon_->setImage(SymbolImages::image("magnifyingglass", 16, FontWeight::regular));
    searchIcon_->setTint(AppColor::secondaryLabel);

    // The field sits flush on the material, with no frame, no text margins and no focus ring.
    field_->setFrame(false);
    field_->setFont(qtFont(PaletteFont::searchField));
    field_->setTextMargins(0, 0, 0, 0);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setAccessibleName(QString::fromStdString(L("Search")));

    // Colours and frames are set once here; after that they follow palette-change and resize
    // events.
    followAppearance();
    layoutContents();
}

double PaletteContentView::apply(const PaletteViewState& state, int maxRows, bool showsShortcuts) {
    contextBar_->setBar(state.contextBar);
    const QString placeholder = QString::fromStdString(state.placeholder);
    // The placeholder and the mode text are set only when they differ. The children's own `apply`
    // and `setBar` skip equal values too, so an unchanged state touches nothing.
    if (field_->placeholderText() != placeholder) field_->setPlaceholderText(placeholder);
    const QString mode = QString::fromStdString(PaletteLayout::modeText(state.mode));
    if (modeLabel_->text() != mode) modeLabel_->setText(mode);
    listView_->apply(PaletteListItem::items(state.sections), state.selectedRowID, showsShortcuts);
    progressView_->apply(state.progress);
    footerView_->apply(state.footer, state.isPinned);

    const PaletteLayout::Stack next = PaletteLayout::stack(state, maxRows);
    // `Stack` is compared with `==` only, hence the negation. The layout reruns only when the
    // stack differs.
    if (!(next == stack_)) {
        stack_ = next;
        layoutContents();
    }
    // The height is returned even when nothing moved, so the caller can always size the panel from
    // it.
    return PaletteLayout::contentHeight(stack_);
}

void PaletteContentView::resizeEvent(QResizeEvent*) { layoutContents(); }

void PaletteContentView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class handles the event first; the material and field colours are then redone for a
    // palette change only.
    if (event->type() == QEvent::PaletteChange) followAppearance();
}

void PaletteContentView::followAppearance() {
    const Appearance appearance = AppStyle::appearance(*this);
    PaletteViews::updateMaterial(*background_, appearance);
    // The field draws over the material: no background of its own, text in
    // the label colours of the appearance.
    QPalette colours = field_->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, AppStyle::color(AppColor::label, appearance));
    colours.setColor(QPalette::PlaceholderText, AppStyle::color(AppColor::tertiaryLabel, appearance));
    // Setting the palette only on a difference leaves the field untouched while the appearance
    // stays the same.
    if (colours != field_->palette()) field_->setPalette(colours);
}

void PaletteContentView::layoutContents() {
    const auto frames = PaletteLayout::contentFrames(stack_, width(), height(), modeLabel_->text().toStdString(),
                                                     measuring_);
    // The background always covers the whole view; every other child takes its frame from the
    // layout.
    background_->setGeometry(rect());
    contextBar_->setGeometry(toQRect(frames.contextBar));
    contextSeparator_->setGeometry(toQRect(frames.contextSeparator));
    searchIcon_->setGeometry(toQRect(frames.searchIcon));
    field_->setGeometry(toQRect(frames.field));
    placeOrHide(*modeLabel_, frames.modeLabel);
    placeOrHide(*listSeparator_, frames.listSeparator);
    placeOrHide(*listView_, frames.list);
    placeOrHide(*progressView_, frames.progress);
    footerSeparator_->setGeometry(toQRect(frames.footerSeparator));
    footerView_->setGeometry(toQRect(frames.footer));
    leftHandle_->setGeometry(toQRect(frames.leftHandle));
    rightHandle_->setGeometry(toQRect(frames.rightHandle));
}

}  // namespace vexmoor
