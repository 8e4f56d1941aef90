/*
 * Draws a caption-sized note whose style picks both its text colour and an optional leading
 * symbol, through the two lookups below. The colour is reapplied whenever the palette changes, so
 * the note follows the current appearance.
 */
#include "Vexmoor/Settings/widgets/SettingNote.hpp"

#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace vexmoor {
namespace {

constexpr double captionSize = 11;

AppColor noteColor(SettingNote::Style style) {
    switch (style) {
        case SettingNote::Style::info: return AppColor::secondaryLabel;
        case SettingNote::Style::warning: return AppColor::orange;
        case SettingNote::Style::problem: return AppColor::red;
    }
    // Reached only for a value outside the enum's three cases; it falls back to the dimmed info
    // colour.
    return AppColor::secondaryLabel;
}

const char* noteSymbol(SettingNote::Style style) {
    switch (style) {
        // Info notes get no symbol, so the constructor adds none and symbol_ stays null.
        case SettingNote::Style::info: return nullptr;
        case SettingNote::Style::warning: return "exclamationmark.triangle";
        case SettingNote::Style::problem: return "exclamationmark.octagon";
    }
    return nullptr;
}

}  // namespace

SettingNote::SettingNote(const std::string& text, Style style, QWidget* parent) : QWidget(parent), style_(style) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (const char* name = noteSymbol(style)) {
        symbol_ = new SymbolImageView(this);
        symbol_->setImage(SymbolImages::image(name, captionSize, FontWeight::regular));
        symbol_->setTint(noteColor(style));
        symbol_->setFixedSize(14, 14);
        row->addWidget(symbol_, 0, Qt::AlignTop);
    }
    label_ = new QLabel(QString::fromStdString(text), this);
    // Plain text format keeps any markup in the given text from being interpreted.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(AppStyle::font(captionSize, FontWeight::regular));
    row->addWidget(label_, 1);
    applyColors();
}

QString SettingNote::text() const { return label_->text(); }

void SettingNote::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the label's colour is recomputed; the symbol keeps the tint it was given at
    // construction.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void SettingNote::applyColors() {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, AppStyle::color(noteColor(style_), AppStyle::appearance(*this)));
    label_->setPalette(palette);
}

}  // namespace vexmoor
