/*
 * Shows the palette session in a frameless Qt window and turns what happens in that window back
 * into PaletteInput for the session's controller. The controller owns the PalettePanel, builds a
 * PaletteContentView inside it and leaves placement to PalettePanelFrames. present and update go
 * through render, which returns the content's height for the frames to apply. Key presses on the
 * search field first pass the FieldKeys filter, which claims palette keys over shortcuts and hands
 * presses to handleKeyDown. Activation, moves and drags come back from the panel; state_,
 * composing_, isDismissing_ and keyboardTaken_ are shared between these paths.
 */
#include "Vexmoor/Palette/widgets/PalettePanelController.hpp"

#include "Vexmoor/Palette/PaletteWarmUp.hpp"
#include "Vexmoor/Palette/widgets/PaletteContentView.hpp"
#include "Vexmoor/Palette/widgets/PaletteKeyEvents.hpp"
#include "Vexmoor/Palette/widgets/PaletteListView.hpp"
#include "Vexmoor/Support/ScreenSpace.hpp"
#include "Vexmoor/Support/widgets/AppStyle.hpp"
#include "Vexmoor/Support/widgets/PaletteViews.hpp"
#include "Vexmoor/Toasts/ToastPresenter.hpp"

#include "PaletteServices/X11/DesktopKeyboard.hpp"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vexmoor {

namespace {

// ScreenSpace converts between Qt geometry and screen space using this height; with no primary
// screen it is 0.
double panelPrimaryHeight() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

// A system theme gives none, so AppStyle gets no forced appearance.
std::optional<Appearance> panelAppearance(Settings::Theme theme) {
    switch (theme) {
    case Settings::Theme::system: return std::nullopt;
    case Settings::Theme::light: return Appearance::light;
    case Settings::Theme::dark: return Appearance::dark;
    }
    // Reached only for a value outside the enum.
    return std::nullopt;
}

// Keys Qt would use to move focus or close something, with any modifier:
// never left to it. Told by the physical key, whatever the layout says.
bool panelSwallowsAlways(const QKeyEvent& event) {
    // The combo's modifiers are not looked at, so these keys are swallowed with any modifier.
    if (const auto combo = PaletteKeyEvents::keyCombo(event)) {
        constexpr std::uint16_t returnKey = 36, tab = 48, escape = 53, keypadEnter = 76;
        const auto code = combo->keyCode;
        if (code == returnKey || code == tab || code == escape || code == keypadEnter) return true;
    }
    // The Qt key catches presses with no native combo, or where the layout puts these keys on
    // other physical keys.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

}  // namespace

// Takes key presses on the search field before it does; tracks an input
// method's composition.
class PalettePanelController::FieldKeys final : public QObject {
public:
    // The owner must outlive the filter; the filter is parented to the content view, which belongs
    // to the owner's panel.
    explicit FieldKeys(PalettePanelController& owner) : owner_(&owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::InputMethod:
            // A non-empty preedit means a composition is under way; an empty one, on commit or
            // cancel, ends it.
            owner_->inputMethodComposing(!static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
            return false;
        case QEvent::ShortcutOverride: {
            // Claimed keys come as key presses, never as shortcuts.
            auto* key = static_cast<QKeyEvent*>(event);
            // While composing, keys belong to the input method.
            if (owner_->composing_) return false;
            const auto* field = qobject_cast<QLineEdit*>(watched);
            const bool selection = field && field->hasSelectedText();
            // Accepting the override makes Qt deliver the key as a KeyPress instead of firing a
            // shortcut, and returning true keeps it from the field.
            if (PaletteKeyEvents::action(*key, owner_->state_.mode, selection) || panelSwallowsAlways(*key)) {
                key->accept();
                return true;
            }
            return false;
        }
        // handleKeyDown's result decides whether the field sees the press.
        case QEvent::KeyPress: return owner_->handleKeyDown(*static_cast<QKeyEvent*>(event));
        default: return false;
        }
    }

private:
    PalettePanelController* owner_;
};

PalettePanel::PalettePanel(PalettePanelController& controller) : controller_(&controller) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName("VexmoorPalette");
    setWindowTitle("Vexmoor");
    // A starting size only; the frames place and size the window when it is presented.
    resize(680, 200);
}

Rect PalettePanel::frame() const { return ScreenSpace::fromQt(geometry(), panelPrimaryHeight()); }

// The flag for a changed height is not used here.
void PalettePanel::setFrame(const Rect& frame, bool) {
    // Qt redraws only what is visible; the mask follows the size.
    setGeometry(ScreenSpace::toQt(frame, panelPrimaryHeight()));
}

void PalettePanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    controller_->windowMoved();
}

void PalettePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Each direct child, the content view among them, fills the whole panel.
    for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
    // Without a compositor the rounded corners need a shaped window.
    const QPainterPath shape = PaletteViews::roundedShape(QRectF(rect()), 12);
    // The mask is the polygon of the 12-radius rounded shape, so the corners outside it are not
    // part of the window.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void PalettePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The cursor's offset from the window origin; moves keep it constant, so the window follows
    // the cursor.
    dragOffset_ = event->globalPosition().toPoint() - pos();
    event->accept();
}

void PalettePanel::mouseMoveEvent(QMouseEvent* event) {
    // No offset means no left-button press reached the panel itself.
    if (!dragOffset_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *dragOffset_);
    event->accept();
}

void PalettePanel::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

bool PalettePanel::event(QEvent* event) {
    // Both still pass on to QWidget::event.
    if (event->type() == QEvent::WindowActivate) controller_->windowActivated();
    if (event->type() == QEvent::WindowDeactivate) controller_->windowDeactivated();
    return QWidget::event(event);
}

// panel_ is built before contentView_, which it parents and deletes, and before frames_, which
// uses it.
PalettePanelController::PalettePanelController(std::weak_ptr<PaletteControlling> controller,
                                               SettingsGetter settings,
                                               PalettePanelFrames::SavePosition savePosition,
                                               std::shared_ptr<ToastPresenter> toasts, const Screens& screens,
                                               std::shared_ptr<WindowFocusHandBack> focus)
    : controller_(std::move(controller)),
      settings_(std::move(settings)),
      savePosition_(std::move(savePosition)),
      toasts_(std::move(toasts)),
      focus_(std::move(focus)),
      panel_(std::make_unique<PalettePanel>(*this)),
      contentView_(new PaletteContentView(panel_.get())),
      frames_(std::make_unique<PalettePanelFrames>(*panel_, screens)),
      fieldKeys_(new FieldKeys(*this)) {
    // The default beep; a caller may replace or clear it.
    beep = [] { QApplication::beep(); };
    // Search mode is set before any render, so the key filter already has a mode to translate
    // with.
    state_.mode = PaletteMode::search();
    // Fits the content to the panel before its first resizeEvent.
    contentView_->setGeometry(panel_->rect());
    // Parented to the content view, the filter is deleted by Qt along with it.
    fieldKeys_->setParent(contentView_);
    contentView_->field().installEventFilter(fieldKeys_);
    // Typing only: the field written by the controller says nothing.
    QObject::connect(&contentView_->field(), &QLineEdit::textEdited, fieldKeys_,
                     [this](const QString& text) { send(PaletteInput::TextChanged{text.toStdString()}); });
    contentView_->listView().onClick = [this](const std::string& id) { send(PaletteInput::RowClicked{id}); };
    contentView_->listView().onDoubleClick = [this](const std::string& id) {
        send(PaletteInput::RowDoubleClicked{id});
    };
    // Each handle reports the width it proposes for its edge; the frames resize the panel with the
    // current settings.
    contentView_->leftHandle().onResize = [this](double width, bool ended) {
        frames_->resize(width, PaletteLayout::Edge::left, ended, settings_());
    };
    contentView_->rightHandle().onResize = [this](double width, bool ended) {
        frames_->resize(width, PaletteLayout::Edge::right, ended, settings_());
    };
    // Toasts follow every change of the visible frame.
    frames_->onVisibleFrameChange = [this] { repositionToasts(); };
    if (toasts_) toasts_->onAction = [this](const std::string& id) { send(PaletteInput::ToastAction{id}); };
}

// Callbacks capturing this are cleared; the toast presenter is shared and may outlive the
// controller.
PalettePanelController::~PalettePanelController() {
    if (toasts_) toasts_->onAction = nullptr;
    frames_->onVisibleFrameChange = nullptr;
    contentView_->field().removeEventFilter(fieldKeys_);
}

void PalettePanelController::send(const PaletteInput& input) {
    // Input is dropped once the session's controller is gone.
    if (auto controller = controller_.lock()) controller->handle(input);
}

bool PalettePanelController::isVisible() const { return panel_->isVisible(); }

void PalettePanelController::prepareWindow() {
    // Asking for the window id creates the native window now.
    panel_->winId();
    const Settings settings = settings_();
    const auto rows = static_cast<int>(settings.palette.rows);
    AppStyle::choose(*panel_, panelAppearance(settings.palette.theme));
    const QSize size = panel_->size();
    // Samples for at least one row, even when the rows setting is 0.
    for (const PaletteViewState& sample : PaletteWarmUp::states(static_cast<std::size_t>(std::max(rows, 1)))) {
        const double height = contentView_->apply(sample, rows, settings.palette.showShortcuts);
        // grab paints the hidden window off screen at each sample's height, rounded up to whole
        // pixels.
        panel_->resize(size.width(), static_cast<int>(std::ceil(height)));
        panel_->grab();
    }
    // The current state and the original size are put back afterwards.
    contentView_->apply(state_, rows, settings.palette.showShortcuts);
    panel_->resize(size);
    panel_->grab();
}

void PalettePanelController::present(const PaletteViewState& state,
                                     const std::optional<ScreenRect>& anchorScreenFrame) {
    const Settings settings = settings_();
    // Rendered first, so the frames get the content's height when placing the window.
    const double height = render(state, settings);
    const bool wasVisible = panel_->isVisible();
    std::optional<Rect> anchor;
    if (anchorScreenFrame)
        anchor = Rect{anchorScreenFrame->x, anchorScreenFrame->y, anchorScreenFrame->width,
                      anchorScreenFrame->height};
    frames_->present(anchor, height, settings);
    // Only on a fresh show: keyboardTaken_ resets and the focused window is remembered, to get the
    // keyboard back at dismiss.
    if (!wasVisible) {
        keyboardTaken_ = false;
        if (focus_) focus_->remember();
    }
    panel_->show();
    panel_->raise();
    // Not activateWindow(): Qt may still count a hidden window as active
    // and would then leave the keyboard where it is.
    if (QWindow* window = panel_->windowHandle())
        window->requestActivate();
    else
        panel_->activateWindow();
    focusField();
    // Later moves reposition toasts through windowMoved and the frame-change callback.
    if (!wasVisible) repositionToasts();
}

void PalettePanelController::update(const PaletteViewState& state) {
    const Settings settings = settings_();
    frames_->update(render(state, settings), settings);
}

double PalettePanelController::render(const PaletteViewState& state, const Settings& settings) {
    state_ = state;
    AppStyle::choose(*panel_, panelAppearance(settings.palette.theme));
    // The field is rewritten only when the revision changes: a state with revision 3 after
    // revision 3 leaves the field, and the user's typing, as it is, even if its query differs.
    if (appliedQueryRevision_ != state.queryRevision) {
        appliedQueryRevision_ = state.queryRevision;
        setFieldText(state.query);
    }
    return contentView_->apply(state, static_cast<int>(settings.palette.rows), settings.palette.showShortcuts);
}

void PalettePanelController::dismiss() {
    // Dismissing a hidden panel does nothing.
    if (!panel_->isVisible()) return;
    frames_->dismissing(settings_(), savePosition_);
    // Hiding deactivates the window; the flag makes windowDeactivated ignore that, so it is not
    // taken as another window claiming the keyboard.
    isDismissing_ = true;
    panel_->hide();
    isDismissing_ = false;
    // The keyboard goes back where it was, or keys after a run go nowhere;
    // unless the user gave it to another window, which closed the palette.
    if (focus_ && !keyboardTaken_) focus_->handBack();
}

void PalettePanelController::perform(const PaletteEffect& effect) {
    switch (effect.kind) {
    case PaletteEffect::Kind::beep:
        if (beep) beep();
        break;
    case PaletteEffect::Kind::copyToPasteboard:
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(effect.text));
        break;
    }
}

void PalettePanelController::show(const Toast& toast) {
    if (!toasts_) return;
    const Settings settings = settings_();
    // Success toasts turned off in settings are dismissed by id instead of shown.
    if (toast.kind == Toast::Kind::success && !settings.toasts.success) {
        toasts_->dismiss(toast.id);
        return;
    }
    toasts_->show(toast, toastAnchor(), panelAppearance(settings.palette.theme));
}

void PalettePanelController::dismissToast(std::string_view id) {
    if (toasts_) toasts_->dismiss(id);
}

void PalettePanelController::repositionToasts() {
    // Nothing is repositioned while the panel is hidden.
    if (toasts_ && panel_->isVisible()) toasts_->reposition(toastAnchor());
}

bool PalettePanelController::handleKeyDown(const QKeyEvent& event) {
    // Recorded before any early return, even while composing.
    lastKeyTime_ = static_cast<unsigned long>(event.timestamp());
    if (composing_) return false;
    QLineEdit& field = contentView_->field();
    const auto action = PaletteKeyEvents::action(event, state_.mode, field.hasSelectedText());
    // With no palette action, only the always-swallowed keys are claimed; the field gets the rest.
    if (!action) return panelSwallowsAlways(event);
    // Held keys repeat only for moving up, down or by pages; other repeats are claimed and
    // dropped.
    if (event.isAutoRepeat()) {
        const bool repeats = action->kind == PaletteKeyAction::Kind::key &&
                             (action->key.kind == PaletteKey::Kind::up || action->key.kind == PaletteKey::Kind::down ||
                              action->key.kind == PaletteKey::Kind::pageUp ||
                              action->key.kind == PaletteKey::Kind::pageDown);
        if (!repeats) return true;
    }
    // Copying the field's selection is handled here and never sent to the session.
    if (action->kind == PaletteKeyAction::Kind::copySelection) {
        field.copy();
        return true;
    }
    send(PaletteInput::Key{action->key});
    return true;
}

void PalettePanelController::windowMoved() {
    frames_->windowMoved();
    repositionToasts();
}

void PalettePanelController::windowDeactivated() {
    if (isDismissing_ || !panel_->isVisible()) return;
    // Losing activation while visible and not being dismissed means another window took the
    // keyboard, so dismiss does not hand it back.
    keyboardTaken_ = true;
    send(PaletteInput::ResignedKey{});
}

void PalettePanelController::setFieldText(const std::string& text) {
    QLineEdit& field = contentView_->field();
    const QString wanted = QString::fromStdString(text);
    // setText is called only when the text differs; it does not emit textEdited, so writing the
    // field is not sent back as TextChanged.
    if (field.text() != wanted) field.setText(wanted);
    // With focus, the text is left unselected with the cursor at its end.
    if (field.hasFocus()) {
        field.deselect();
        field.setCursorPosition(static_cast<int>(field.text().size()));
    }
}

void PalettePanelController::focusField() {
    QLineEdit& field = contentView_->field();
    // Focus is set only when missing; the cursor then goes to the end with no selection.
    if (!field.hasFocus()) field.setFocus(Qt::ActiveWindowFocusReason);
    field.deselect();
    field.setCursorPosition(static_cast<int>(field.text().size()));
}

}  // namespace vexmoor
