/*
 * Qt side of the toasts. GlobalToastEscapeMonitor passes on global Escape presses only when no
 * window of this application has focus and `ours` does not claim the press. ToastView lays out a
 * symbol, a wrapped label capped at three lines and an optional button, and reports the
 * measurements that ToastPlacement::size turns into a size. ToastWindowSurface owns one frameless
 * window whose views sit in a vector mirroring the presenter's entries; it converts panel frames
 * from y-up screen space using the primary screen's height and masks the window to the views'
 * rounded shapes. makeWindowToastPresenter wires that surface to a main-queue scheduler.
 */
#include "Vexmoor/Toasts/widgets/ToastWidgets.hpp"

#include "Vexmoor/Support/OneShotScheduler.hpp"
#include "Vexmoor/Support/ScreenSpace.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/ContextChipView.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include "PaletteServices/X11/DesktopKeyboard.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vexmoor {

namespace {

constexpr double toastTextSize = 12.5;
constexpr int toastMaxLines = 3;

struct ToastLook {
    const char* symbol;
    AppColor tint;
};

ToastLook toastLook(Toast::Kind kind) {
    switch (kind) {
    case Toast::Kind::success: return {"checkmark.circle.fill", AppColor::green};
    case Toast::Kind::error: return {"xmark.octagon.fill", AppColor::red};
    case Toast::Kind::progress: return {"arrow.triangle.2.circlepath", AppColor::accentText};
    }
    // Reached only for a value outside the enumerators; it falls back to the success look.
    return {"checkmark.circle.fill", AppColor::green};
}

double toastPrimaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Used to flip y between screen space and Qt; 0 when there is no primary screen.
    return primary ? primary->geometry().height() : 0;
}

}  // namespace

void GlobalToastEscapeMonitor::start(std::function<void()> handler) {
    // Without a listener nothing is watched; while already listening the first handler stays, as
    // the interface requires.
    if (!listener_ || listener_->isListening()) return;
    listener_->start([handler = std::move(handler), ours = ours_](unsigned long time) {
        // A press is dropped while any window of this application has focus, or when `ours`
        // matches its server time to one of our windows.
        if (QGuiApplication::focusWindow() != nullptr || (ours && ours(time))) return;
        handler();
    });
}

void GlobalToastEscapeMonitor::stop() {
    if (listener_) listener_->stop();
}

ToastView::ToastView(const Toast& toast, QWidget* parent)
    : QWidget(parent),
      background_(new TranslucentBackground(10, this)),
      icon_(new SymbolImageView(this)),
      text_(new QLabel(this)),
      button_(new QPushButton(this)) {
    // The view never takes the keyboard, so showing toasts leaves focus where it was.
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setFocusPolicy(Qt::NoFocus);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(AppStyle::font(toastTextSize, FontWeight::medium));
    // Clicks on the text fall through to the view's mousePressEvent and so reach onClick.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    button_->setFocusPolicy(Qt::NoFocus);
    QFont small = AppStyle::font(11, FontWeight::regular);
    button_->setFont(small);
    QObject::connect(button_, &QPushButton::clicked, this, [this] {
        if (onAction) onAction();
    });
    followAppearance();
    // Configured last, once every child exists and the appearance is applied.
    configure(toast);
}

void ToastView::configure(const Toast& toast) {
    toast_ = toast;
    const ToastLook look = toastLook(toast.kind);
    icon_->setImage(SymbolImages::image(look.symbol, 16, FontWeight::regular));
    icon_->setTint(look.tint);
    text_->setText(QString::fromStdString(toast.text));
    button_->setText(QString::fromStdString(toast.actionTitle.value_or("")));
    // A missing title hides the button; metrics and layoutContents check isHidden, so a hidden
    // button takes no width.
    button_->setVisible(toast.actionTitle.has_value());
    setAccessibleName(QString::fromStdString(toast.text));
    layoutContents();
    update();
}

double ToastView::textHeight(double width) const {
    // Measured as the label itself breaks and spaces its lines: a measure
    // of the font alone comes out shorter, and the last line lost its foot.
    const double lines = text_->heightForWidth(std::max(1, static_cast<int>(std::floor(width))));
    // The text on one line, however long it is.
    const double line = text_->heightForWidth(1 << 20);
    // Capped at three lines: with 17-point lines, text needing 85 points when wrapped yields 51.
    return std::min(lines, line * toastMaxLines);
}

ToastMetrics ToastView::metrics() const {
    ToastMetrics result;
    // isHidden, not isVisible: isVisible is false until the window shows, while isHidden reflects
    // only the explicit setVisible from configure.
    if (!button_->isHidden()) {
        const QSize hint = button_->sizeHint();
        result.button = ToastSize{static_cast<double>(hint.width()), static_cast<double>(hint.height())};
    }
    result.naturalTextWidth = QFontMetricsF(text_->font()).horizontalAdvance(text_->text());
    // Captures `this`: the function is good only while the view lives, and the presenter uses it
    // straight away during layout.
    result.textHeight = [this](double width) { return textHeight(width); };
    return result;
}

void ToastView::layoutContents() {
    const double w = width();
    const double h = height();
    background_->setGeometry(rect());
    // A 16 by 16 icon 12 in from the left, centred vertically.
    icon_->setGeometry(QRect(12, static_cast<int>(std::round((h - 16) / 2)), 16, 16));
    double right = w - 12;
    if (!button_->isHidden()) {
        const QSize hint = button_->sizeHint();
        if (hint.width() > 0) {
            button_->setGeometry(static_cast<int>(w - 12 - hint.width()),
                                 static_cast<int>(std::round((h - hint.height()) / 2)), hint.width(), hint.height());
            // The text stops 10 before the button: a 300-wide view with a 60-wide button puts the
            // button at x 228, right at 218 and the text 182 wide from x 36.
            right = w - 12 - (hint.width() + 10);
        }
    }
    const double textWidth = std::max(right - 36, 0.0);
    // Rounded up and capped at the view's height, then centred vertically.
    const double textH = std::min(std::ceil(textHeight(textWidth)), h);
    text_->setGeometry(36, static_cast<int>(std::round((h - textH) / 2)), static_cast<int>(textWidth),
                       static_cast<int>(textH));
}

void ToastView::mousePressEvent(QMouseEvent* event) {
    // Accepted so the press goes no further than this view.
    event->accept();
    if (onClick) onClick();
}

void ToastView::resizeEvent(QResizeEvent*) { layoutContents(); }

void ToastView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change re-applies the material and text colour for the new appearance.
    if (event->type() == QEvent::PaletteChange) followAppearance();
}

void ToastView::followAppearance() {
    const Appearance appearance = AppStyle::appearance(*this);
    PaletteViews::updateMaterial(*background_, appearance);
    QPalette colours = text_->palette();
    colours.setColor(QPalette::WindowText, AppStyle::color(AppColor::label, appearance));
    // Compared first, so an unchanged palette is not set again.
    if (colours != text_->palette()) text_->setPalette(colours);
}

ToastWindowSurface::ToastWindowSurface() : window_(std::make_unique<QWidget>()) {
    // Frameless, kept above other windows and refusing focus, so toasts never activate the
    // application.
    window_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setFocusPolicy(Qt::NoFocus);
    window_->setObjectName("VexmoorToasts");
    // A size to start with; setPanelFrame replaces it at the first layout.
    window_->resize(320, 40);
}

ToastWindowSurface::~ToastWindowSurface() = default;

void ToastWindowSurface::append(const Toast& toast, std::function<void()> onClick, std::function<void()> onAction) {
    // Parented to the window, which deletes its children; views_ only holds raw pointers to them.
    auto* view = new ToastView(toast, window_.get());
    view->onClick = std::move(onClick);
    view->onAction = std::move(onAction);
    view->show();
    views_.push_back(view);
}

// at throws on an index out of range instead of reaching a wrong view.
void ToastWindowSurface::configure(std::size_t index, const Toast& toast) { views_.at(index)->configure(toast); }

void ToastWindowSurface::remove(std::size_t index) {
    ToastView* view = views_.at(index);
    views_.erase(views_.begin() + static_cast<std::ptrdiff_t>(index));
    // Removal may come from the view's own click: delete it later.
    view->hide();
    // Callbacks cleared so an event still queued for the dying view calls nothing into the
    // presenter.
    view->onClick = nullptr;
    view->onAction = nullptr;
    view->deleteLater();
    // Recomputed so the removed view's area stops taking clicks and showing.
    updateMask();
}

ToastMetrics ToastWindowSurface::metrics(std::size_t index) const { return views_.at(index)->metrics(); }

void ToastWindowSurface::setToastFrame(std::size_t index, const Rect& frame) {
    // Fractions are truncated to whole pixels.
    views_.at(index)->setGeometry(QRect(static_cast<int>(frame.x), static_cast<int>(frame.y),
                                        static_cast<int>(frame.width), static_cast<int>(frame.height)));
}

void ToastWindowSurface::setPanelFrame(const Rect& frame) {
    // The y-up frame is flipped against the primary screen's height.
    window_->setGeometry(ScreenSpace::toQt(frame, toastPrimaryHeight()));
    updateMask();
}

void ToastWindowSurface::updateMask() {
    // Without a compositor the corners would show the window's background.
    QRegion region;
    for (const ToastView* view : views_) {
        const QPainterPath shape = PaletteViews::roundedShape(QRectF(view->geometry()), 10);
        // Each view's geometry is relative to the window, so the union of their rounded shapes is
        // already in mask coordinates.
        region += QRegion(shape.toFillPolygon().toPolygon());
    }
    // No views leave an empty region, which clears the mask instead of setting it.
    if (region.isEmpty())
        window_->clearMask();
    else
        window_->setMask(region);
}

bool ToastWindowSurface::isPanelVisible() const { return window_->isVisible(); }

void ToastWindowSurface::orderFront() {
    // raise after show puts the window above others already showing.
    window_->show();
    window_->raise();
}

void ToastWindowSurface::orderOut() { window_->hide(); }

std::optional<Appearance> ToastWindowSurface::appearance() const { return AppStyle::chosenAppearance(*window_); }

void ToastWindowSurface::setAppearance(std::optional<Appearance> appearance) {
    AppStyle::choose(*window_, appearance);
}

std::shared_ptr<ToastPresenter> makeWindowToastPresenter(Executor& main,
                                                         std::shared_ptr<ToastEscapeMonitoring> escapes) {
    // true makes the presenter order the panel front on each show while it is hidden.
    return std::make_shared<ToastPresenter>(std::make_unique<ToastWindowSurface>(),
                                            std::make_shared<MainQueueScheduler>(main), std::move(escapes), true);
}

}  // namespace vexmoor
