#pragma once

#include "Vexmoor/Support/AppColors.hpp"
#include "Vexmoor/Toasts/ToastPlacement.hpp"

#include "PaletteCore/Presentation/Toast.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

class OneShotScheduling;
class OneShotAction;

// Watches for Escape pressed in any application while an error toast shows.
// Starting an already started monitor keeps the first handler.
class ToastEscapeMonitoring {
public:
    virtual ~ToastEscapeMonitoring() = default;
    virtual void start(std::function<void()> handler) = 0;
    virtual void stop() = 0;
};

// The toasts' window and views as the presenter drives them: one view per
// toast, in stacking order (top first). Main thread only.
class ToastSurface {
public:
    virtual ~ToastSurface() = default;
    // Appends a view showing `toast` at the bottom of the stack; a click on it
    // calls `onClick`, its button `onAction`.
    virtual void append(const Toast& toast, std::function<void()> onClick, std::function<void()> onAction) = 0;
    virtual void configure(std::size_t index, const Toast& toast) = 0;
    virtual void remove(std::size_t index) = 0;
    virtual ToastMetrics metrics(std::size_t index) const = 0;
    // Inside the panel, y down.
    virtual void setToastFrame(std::size_t index, const Rect& frame) = 0;
    // Screen space.
    virtual void setPanelFrame(const Rect& frame) = 0;
    virtual bool isPanelVisible() const = 0;
    // On screen without activating anything.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // None follows the system.
    virtual std::optional<Appearance> appearance() const = 0;
    virtual void setAppearance(std::optional<Appearance> appearance) = 0;
};

// The stack of toasts: shows, replaces in place by id, expires (success
// 1.2 s, error 8 s, progress never), dismisses error toasts on Escape
// anywhere and keeps the stack beside the palette. Main thread only.
class ToastPresenter {
public:
    static constexpr double successSeconds = 1.2;
    static constexpr double errorSeconds = 8.0;

    ToastPresenter(std::unique_ptr<ToastSurface> surface, std::shared_ptr<OneShotScheduling> scheduler,
                   std::shared_ptr<ToastEscapeMonitoring> escapeMonitor, bool ordersPanelOnScreen);
    ~ToastPresenter();
    ToastPresenter(const ToastPresenter&) = delete;
    ToastPresenter& operator=(const ToastPresenter&) = delete;

    // Called with a toast's id after its button dismissed it.
    std::function<void(const std::string& id)> onAction;

    void show(const Toast& toast, const ToastAnchor& anchor, std::optional<Appearance> appearance);
    void dismiss(std::string_view id);
    // Follows the palette; nothing while no toast shows or when unchanged.
    void reposition(const ToastAnchor& anchor);

    // The toasts shown, top first.
    std::vector<Toast> toasts() const;
    const std::optional<ToastAnchor>& anchor() const { return anchor_; }
    ToastSurface& surface() { return *surface_; }

private:
    struct Entry {
        Toast toast;
        std::shared_ptr<OneShotAction> expiry;
    };

    bool remove(std::string_view id);
    std::shared_ptr<OneShotAction> scheduleExpiry(const Toast& toast);
    void updateEscapeMonitor();
    void relayout();
    void dismissErrors();

    std::unique_ptr<ToastSurface> surface_;
    std::shared_ptr<OneShotScheduling> scheduler_;
    std::shared_ptr<ToastEscapeMonitoring> escapeMonitor_;
    bool ordersPanelOnScreen_;
    std::vector<Entry> entries_;
    std::optional<ToastAnchor> anchor_;
    // Callbacks hold this weakly: nothing happens once the presenter is gone.
    std::shared_ptr<ToastPresenter*> self_;
};

}  // namespace vexmoor
