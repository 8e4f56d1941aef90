/*
 * Draws the outcome bar and repeats a failure inside a sheet. BannerView builds its row of symbol,
 * wrapping plain-text label and dismiss button once. After that, setBanner swaps the text and
 * kind, and applyColors picks the symbol, tint and colours again. A palette change reruns
 * applyColors, so the bar follows light and dark appearance. roomHeight measures a throwaway label
 * to size the room the window keeps. SheetBannerNote records the banner id present when it was
 * built, observes the model's banner field, and rebuilds its problem note only when the failure to
 * show changes.
 */
#include "Vexmoor/Settings/widgets/BannerView.hpp"

#include "PaletteCore/Support/Localization.hpp"
#include "Vexmoor/Settings/widgets/SettingNote.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vexmoor {
namespace {

// The label font size; the kind's symbol is drawn two points larger in applyColors.
constexpr double bannerTextSize = 13;
// Around one line the bar breathes; two lines take most of that room.
constexpr int oneLineMargin = 8;
constexpr int twoLineMargin = 3;

// Builds an icon from the named symbol recoloured with color, or an empty icon when the symbol has
// no image; marking the pixmap as ratio 2 makes it draw at half its pixel size.
QIcon tintedIcon(const char* name, double size, const QColor& color) {
    const auto mask = SymbolImages::image(name, size, FontWeight::regular);
    if (!mask) return {};
    QPixmap pixmap = QPixmap::fromImage(SymbolImages::tinted(*mask, color));
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

}  // namespace

// Both shades are slightly translucent, with alpha 235 of 255.
QColor BannerView::barColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(52, 52, 55, 235) : QColor(236, 236, 238, 235);
}

BannerView::BannerView(std::function<void()> onDismiss, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The vertical margins are the two-line value, the same constant roomHeight uses for the
    // two-line case.
    row->setContentsMargins(12, twoLineMargin, 8, twoLineMargin);
    row->setSpacing(8);
    symbol_ = new SymbolImageView(this);
    symbol_->setFixedSize(18, 18);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(AppStyle::font(bannerTextSize, FontWeight::regular));
    row->addWidget(label_, 1, Qt::AlignVCenter);
    dismiss_ = new QToolButton(this);
    dismiss_->setAutoRaise(true);
    dismiss_->setToolTip(QString::fromStdString(L("Dismiss")));
    dismiss_->setAccessibleName(dismiss_->toolTip());
    dismiss_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    // The callback is moved into the lambda, and clicking does nothing else: hiding the bar is
    // left to onDismiss.
    QObject::connect(dismiss_, &QToolButton::clicked, this, [onDismiss = std::move(onDismiss)] { onDismiss(); });
    // Runs once with the default success kind, so the symbol and dismiss icon exist before any
    // banner is set.
    applyColors();
}

void BannerView::setBanner(const SettingsModel::Banner& banner) {
    kind_ = banner.kind;
    label_->setText(QString::fromStdString(banner.text));
    // The kind decides the symbol and tint, so colours are applied again after every new banner.
    applyColors();
}

QString BannerView::text() const { return label_->text(); }

int BannerView::roomHeight() const {
    // What the label itself takes for one and for two lines.
    QLabel sample;
    // A detached label with the same font measures heights without touching the shown text.
    sample.setFont(label_->font());
    sample.setText(QStringLiteral("X"));
    const int oneLine = sample.sizeHint().height();
    sample.setText(QStringLiteral("X\nX"));
    const int twoLines = sample.sizeHint().height();
    const int tallest = std::max({symbol_->minimumHeight(), oneLine, dismiss_->sizeHint().height()});
    return std::max(2 * oneLineMargin + tallest, 2 * twoLineMargin + twoLines);
}

void BannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = AppStyle::appearance(*this);
    painter.fillRect(rect(), barColor(appearance));
    // A one-pixel separator line across the top edge, drawn over the fill.
    painter.fillRect(QRect(0, 0, width(), 1), AppStyle::color(AppColor::separator, appearance));
}

void BannerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label palette and the dismiss icon hold fixed colours, so a palette change, such as a
    // switch between light and dark, must recompute them.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void BannerView::applyColors() {
    const Appearance appearance = AppStyle::appearance(*this);
    // Any kind other than success gets the triangle in orange.
    const bool success = kind_ == SettingsModel::Banner::Kind::success;
    symbol_->setImage(SymbolImages::image(success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                                          bannerTextSize + 2, FontWeight::regular));
    symbol_->setTint(success ? AppColor::green : AppColor::orange);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, AppStyle::color(AppColor::label, appearance));
    label_->setPalette(palette);
    dismiss_->setIcon(tintedIcon("xmark", 11, AppStyle::color(AppColor::secondaryLabel, appearance)));
    dismiss_->setIconSize(QSize(12, 12));
}

SheetBannerNote::SheetBannerNote(std::shared_ptr<SettingsModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A banner already up when the note is built goes into before_, so refresh never shows it: it
    // belongs to the window.
    if (const auto& banner = model_->banner()) before_ = banner->id;
    subscription_ = model_->observe(SettingsModel::Field::banner, [this] { refresh(); });
    // Hidden until a banner change brings a new failure: the constructor does not call refresh.
    setVisible(false);
}

SheetBannerNote::~SheetBannerNote() = default;

void SheetBannerNote::refresh() {
    const auto& banner = model_->banner();
    std::optional<UUID> failure;
    // Only a failure whose id differs from the one recorded at construction counts; a success, no
    // banner or that first banner leave failure empty.
    if (banner && banner->kind == SettingsModel::Banner::Kind::failure && banner->id != before_) failure = banner->id;
    // Repeated notifications for the same failure, or for nothing to show, leave the current note
    // untouched.
    if (failure == shown_) return;
    shown_ = failure;
    if (note_) {
        note_->hide();
        // The old note leaves the screen at once through hide, while its deletion waits for the
        // event loop.
        note_->deleteLater();
        note_ = nullptr;
    }
    if (failure) {
        // A failure, as the note styles tell one from a warning.
        note_ = new SettingNote(banner->text, SettingNote::Style::problem, this);
        layout()->addWidget(note_);
    }
    setVisible(note_ != nullptr);
}

}  // namespace vexmoor
