#pragma once

#include "Vexmoor/Palette/PalettePanelFrames.hpp"

#include "PaletteCore/Persistence/Settings.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"
#include "PaletteCore/Presentation/PaletteViewState.hpp"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace vexmoor {

class PaletteContentView;
class PalettePanelController;
class Screens;
class ToastPresenter;
class WindowFocusHandBack;

// The palette's window: frameless, above other windows, activated when it
// is shown (X11 has no key windows that leave another application active).
// Its frame is read and set in screen space.
class PalettePanel final : public QWidget, public PanelFrameWindow {
public:
    explicit PalettePanel(PalettePanelController& controller);

    Rect frame() const override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void setFrame(const Rect& frame, bool heightChanged) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    // Dragging the background (what no view inside takes) moves the window.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PalettePanelController* controller_;
    std::optional<QPoint> dragOffset_;
};

// Shows the session's view state in the palette window, places and sizes
// it per display, remembers where the user dragged it, turns key presses
// into palette input before the search field sees them and hands toasts to
// the toast stack. Main thread only.
class PalettePanelController final : public PalettePresenting {
public:
    using SettingsGetter = std::function<Settings()>;

    // `screens` must outlive the controller; `focus` may be null.
    PalettePanelController(std::weak_ptr<PaletteControlling> controller, SettingsGetter settings,
                           PalettePanelFrames::SavePosition savePosition, std::shared_ptr<ToastPresenter> toasts,
                           const Screens& screens, std::shared_ptr<WindowFocusHandBack> focus);
    ~PalettePanelController() override;
    PalettePanelController(const PalettePanelController&) = delete;
    PalettePanelController& operator=(const PalettePanelController&) = delete;

    void setController(std::weak_ptr<PaletteControlling> controller) { controller_ = std::move(controller); }
    // The beep effect; the system bell unless replaced.
    std::function<void()> beep;

    // Makes the window's native window and paints it off screen, hidden,
    // with samples of every kind of row, chip and hint, then empty again:
    // the first hot key after start-up then pays neither for the window
    // nor for symbols, glyphs and style caches of a first paint.
    void prepareWindow();

    bool isVisible() const override;
    void present(const PaletteViewState& state, const std::optional<ScreenRect>& anchorScreenFrame) override;
    void update(const PaletteViewState& state) override;
    void dismiss() override;
    void perform(const PaletteEffect& effect) override;
    void show(const Toast& toast) override;
    void dismissToast(std::string_view id) override;

    PalettePanel& panel() { return *panel_; }
    PaletteContentView& contentView() { return *contentView_; }
    const PalettePanelFrames& frames() const { return *frames_; }
    const PaletteViewState& state() const { return state_; }

    // From the panel and the field.
    bool handleKeyDown(const QKeyEvent& event);
    void windowMoved();
    void windowActivated() { keyboardTaken_ = false; }
    void windowDeactivated();
    void inputMethodComposing(bool composing) { composing_ = composing; }
    // The server time of the last key press the palette received: a
    // desktop-wide listener hearing that press later knows it was ours.
    unsigned long lastKeyTime() const { return lastKeyTime_; }

private:
    double render(const PaletteViewState& state, const Settings& settings);
    void send(const PaletteInput& input);
    void setFieldText(const std::string& text);
    void focusField();
    ToastAnchor toastAnchor() const { return frames_->toastAnchor(); }
    void repositionToasts();

    std::weak_ptr<PaletteControlling> controller_;
    SettingsGetter settings_;
    PalettePanelFrames::SavePosition savePosition_;
    std::shared_ptr<ToastPresenter> toasts_;
    std::shared_ptr<WindowFocusHandBack> focus_;
    std::unique_ptr<PalettePanel> panel_;
    PaletteContentView* contentView_;
    std::unique_ptr<PalettePanelFrames> frames_;
    PaletteViewState state_;
    std::optional<std::int64_t> appliedQueryRevision_;
    bool isDismissing_ = false;
    // Another window took the keyboard from the palette: it keeps it when
    // the palette goes.
    bool keyboardTaken_ = false;
    bool composing_ = false;
    unsigned long lastKeyTime_ = 0;
    class FieldKeys;
    FieldKeys* fieldKeys_;
};

}  // namespace vexmoor
