/*
 * Keeps the shown toasts in step with a ToastSurface. Each entry pairs a toast with its expiry
 * timer, and an entry's index in entries_ is the index of its view on the surface, so every
 * append, replace and remove touches both at the same position. show stores the anchor, then
 * replaces by id or appends, reconciles the Escape monitor and lays the stack out again. remove
 * cancels the timer, drops the entry and its view, and hides the panel once nothing is left. Every
 * callback handed to the surface, scheduler or monitor goes through toastWhileAlive.
 */
#include "Vexmoor/Toasts/ToastPresenter.hpp"

#include "Vexmoor/Support/OneShotScheduler.hpp"

#include <algorithm>

namespace vexmoor {

namespace {

// Runs `action` on the presenter while it lives.
template <class Action>
std::function<void()> toastWhileAlive(const std::shared_ptr<ToastPresenter*>& self, Action action) {
    // Only a weak_ptr to the box around `this` is captured: once the destructor resets self_, lock
    // fails and the action is skipped, even if a timer or a view still keeps this callback.
    return [weak = std::weak_ptr<ToastPresenter*>(self), action = std::move(action)] {
        if (auto held = weak.lock()) action(**held);
    };
}

}  // namespace

ToastPresenter::ToastPresenter(std::unique_ptr<ToastSurface> surface, std::shared_ptr<OneShotScheduling> scheduler,
                               std::shared_ptr<ToastEscapeMonitoring> escapeMonitor, bool ordersPanelOnScreen)
    : surface_(std::move(surface)),
      scheduler_(std::move(scheduler)),
      escapeMonitor_(std::move(escapeMonitor)),
      ordersPanelOnScreen_(ordersPanelOnScreen),
      self_(std::make_shared<ToastPresenter*>(this)) {}

ToastPresenter::~ToastPresenter() {
    // Reset first, so a callback firing during the rest of the teardown finds the presenter gone.
    self_.reset();
    for (auto& entry : entries_)
        if (entry.expiry) entry.expiry->cancel();
    if (escapeMonitor_) escapeMonitor_->stop();
}

std::vector<Toast> ToastPresenter::toasts() const {
    std::vector<Toast> shown;
    shown.reserve(entries_.size());
    for (const auto& entry : entries_) shown.push_back(entry.toast);
    return shown;
}

void ToastPresenter::show(const Toast& toast, const ToastAnchor& anchor, std::optional<Appearance> appearance) {
    anchor_ = anchor;
    // Compared first, so the surface is only told when the appearance actually differs.
    if (surface_->appearance() != appearance) surface_->setAppearance(appearance);
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.toast.id == toast.id; });
    // Same id: the view keeps its place in the stack and its timer restarts from now with the new
    // kind's duration, e.g. a progress toast replaced by a success one gets a 1.2 s expiry where
    // it had none.
    if (found != entries_.end()) {
        if (found->expiry) found->expiry->cancel();
        found->toast = toast;
        surface_->configure(static_cast<std::size_t>(found - entries_.begin()), toast);
        found->expiry = scheduleExpiry(toast);
    } else {
        const std::string id = toast.id;
        // Only the id is captured, not an index: indices shift as other toasts go, so the toast is
        // looked up again when clicked.
        auto onClick = toastWhileAlive(self_, [id](ToastPresenter& presenter) { presenter.dismiss(id); });
        // A press that comes after the toast went reports nothing.
        auto onAction = toastWhileAlive(self_, [id](ToastPresenter& presenter) {
            // remove is false once the toast has expired or been dismissed, so onAction fires at
            // most once per toast.
            if (presenter.remove(id) && presenter.onAction) presenter.onAction(id);
        });
        surface_->append(toast, std::move(onClick), std::move(onAction));
        entries_.push_back({toast, scheduleExpiry(toast)});
    }
    updateEscapeMonitor();
    relayout();
    // Ordered front only when hidden; a later show into a visible panel just lays it out again.
    if (ordersPanelOnScreen_ && !surface_->isPanelVisible()) surface_->orderFront();
}

std::shared_ptr<OneShotAction> ToastPresenter::scheduleExpiry(const Toast& toast) {
    double seconds = 0;
    switch (toast.kind) {
    case Toast::Kind::success: seconds = successSeconds; break;
    case Toast::Kind::error: seconds = errorSeconds; break;
    // No timer: a progress toast stays until it is replaced by id or dismissed, and its entry
    // holds a null expiry.
    case Toast::Kind::progress: return nullptr;
    }
    return scheduler_->schedule(
        seconds, toastWhileAlive(self_, [id = toast.id](ToastPresenter& presenter) { presenter.dismiss(id); }));
}

void ToastPresenter::dismiss(std::string_view id) { remove(id); }

bool ToastPresenter::remove(std::string_view id) {
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.toast.id == id; });
    if (found == entries_.end()) return false;
    // Taken before erase, because the surface's views mirror entries_ position by position.
    const auto index = static_cast<std::size_t>(found - entries_.begin());
    if (found->expiry) found->expiry->cancel();
    entries_.erase(found);
    surface_->remove(index);
    updateEscapeMonitor();
    // The last removal hides the panel instead of laying out an empty stack.
    if (entries_.empty())
        surface_->orderOut();
    else
        relayout();
    return true;
}

void ToastPresenter::updateEscapeMonitor() {
    if (!escapeMonitor_) return;
    const bool anyError = std::any_of(entries_.begin(), entries_.end(),
                                      [](const Entry& entry) { return entry.toast.kind == Toast::Kind::error; });
    // Called after every change; an already started monitor keeps its first handler, so repeating
    // start is harmless.
    if (anyError)
        escapeMonitor_->start(toastWhileAlive(self_, [](ToastPresenter& presenter) { presenter.dismissErrors(); }));
    else
        escapeMonitor_->stop();
}

void ToastPresenter::dismissErrors() {
    // A snapshot: dismissing changes the list.
    std::vector<std::string> ids;
    for (const auto& entry : entries_)
        if (entry.toast.kind == Toast::Kind::error) ids.push_back(entry.toast.id);
    for (const auto& id : ids) dismiss(id);
}

void ToastPresenter::reposition(const ToastAnchor& anchor) {
    // Skipped when nothing shows or the anchor compares equal under ToastAnchor's defaulted ==.
    if (entries_.empty() || anchor_ == anchor) return;
    anchor_ = anchor;
    relayout();
}

void ToastPresenter::relayout() {
    // Nothing is laid out before a show has supplied an anchor.
    if (!anchor_) return;
    std::vector<ToastSize> sizes;
    sizes.reserve(entries_.size());
    for (std::size_t index = 0; index < entries_.size(); ++index)
        sizes.push_back(ToastPlacement::size(surface_->metrics(index)));
    const auto frames = ToastPlacement::stackFrames(sizes);
    for (std::size_t index = 0; index < frames.size(); ++index) surface_->setToastFrame(index, frames[index]);
    surface_->setPanelFrame(ToastPlacement::frame(ToastPlacement::stackSize(sizes), *anchor_));
}

}  // namespace vexmoor
