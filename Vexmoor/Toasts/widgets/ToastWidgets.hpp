#pragma once

#include "Vexmoor/Toasts/ToastPresenter.hpp"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace vexmoor {

class Executor;
class GlobalEscapeListening;
class SymbolImageView;

// Escape pressed in another application dismisses the error toasts; one
// pressed while a window of ours has the keyboard belongs to that window.
// Without a listener (no X server, no XInput 2) Escape has no effect here.
class GlobalToastEscapeMonitor final : public ToastEscapeMonitoring {
public:
    // `ours` tells a press (by its server time) that one of our windows
    // took, even when that window is gone by the time the press is heard.
    GlobalToastEscapeMonitor(std::shared_ptr<GlobalEscapeListening> listener,
                             std::function<bool(unsigned long time)> ours)
        : listener_(std::move(listener)), ours_(std::move(ours)) {}
    void start(std::function<void()> handler) override;
    void stop() override;

private:
    std::shared_ptr<GlobalEscapeListening> listener_;
    std::function<bool(unsigned long time)> ours_;
};
// The app's presenter: toast windows ordered on screen, their timers on
// the main queue.
std::shared_ptr<ToastPresenter> makeWindowToastPresenter(Executor& main,
                                                         std::shared_ptr<ToastEscapeMonitoring> escapes);

class TranslucentBackground;

// One toast: its kind's symbol, up to three lines of text and an optional
// button, on a rounded translucent background. Clicks reach it although
// its window never takes focus.
class ToastView final : public QWidget {
public:
    explicit ToastView(const Toast& toast, QWidget* parent = nullptr);
    void configure(const Toast& toast);
    const Toast& toast() const { return toast_; }
    ToastMetrics metrics() const;
    QPushButton& button() { return *button_; }

    std::function<void()> onClick;
    std::function<void()> onAction;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double textHeight(double width) const;
    void layoutContents();
    void followAppearance();

    Toast toast_;
    TranslucentBackground* background_;
    SymbolImageView* icon_;
    QLabel* text_;
    QPushButton* button_;
};

// The window of all toasts: a frameless tool window above others that
// never activates nor takes the keyboard; its views, top first.
class ToastWindowSurface final : public ToastSurface {
public:
    ToastWindowSurface();
    ~ToastWindowSurface() override;

    void append(const Toast& toast, std::function<void()> onClick, std::function<void()> onAction) override;
    void configure(std::size_t index, const Toast& toast) override;
    void remove(std::size_t index) override;
    ToastMetrics metrics(std::size_t index) const override;
    void setToastFrame(std::size_t index, const Rect& frame) override;
    void setPanelFrame(const Rect& frame) override;
    bool isPanelVisible() const override;
    void orderFront() override;
    void orderOut() override;
    std::optional<Appearance> appearance() const override;
    void setAppearance(std::optional<Appearance> appearance) override;

    QWidget& window() { return *window_; }
    ToastView& view(std::size_t index) { return *views_.at(index); }

private:
    void updateMask();

    std::unique_ptr<QWidget> window_;
    std::vector<ToastView*> views_;
};

}  // namespace vexmoor
