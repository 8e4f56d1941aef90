/*
 * Keeps the full text apart from the text shown, and elides again on construction, on a new text,
 * on resize and on a font change.
 */
#include "Vexmoor/Controls/widgets/ElidedLabel.hpp"

#include <QEvent>
#include <QFontMetrics>

namespace vexmoor {

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    // Ignored horizontally so a layout may give the label less than its sizeHint width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

void ElidedLabel::setFullText(QString text) {
    full_ = std::move(text);
    // updateGeometry is needed because sizeHint's width follows the full text.
    updateGeometry();
    elide();
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(full_) + 2 * margin(), QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    // The width available is the label's width less both margins, never below 0. The tool tip is
    // set only when the text was cut.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, width() - 2 * margin()));
    // setText runs only when the shown text differs.
    if (shown != text()) setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

}  // namespace vexmoor
