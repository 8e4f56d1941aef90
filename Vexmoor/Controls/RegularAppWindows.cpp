/*
 * Counts open ordinary windows and switches the activation policy only when the count moves
 * between zero and one; activation runs on every opening.
 */
#include "Vexmoor/Controls/RegularAppWindows.hpp"

#include <utility>

namespace vexmoor {

RegularAppWindows::RegularAppWindows(std::function<void(ActivationPolicy)> setPolicy, std::function<void()> activate)
    : setPolicy_(std::move(setPolicy)), activate_(std::move(activate)) {}

RegularAppWindows& RegularAppWindows::shared() {
    static RegularAppWindows instance([](ActivationPolicy) {}, [] {});
    return instance;
}

void RegularAppWindows::windowOpened() {
    ++openCount_;
    // Only the first open window switches to regular; a second opening just activates.
    if (openCount_ == 1 && setPolicy_) setPolicy_(ActivationPolicy::regular);
    activateApp();
}

void RegularAppWindows::windowClosed() {
    // An unmatched close is ignored, so the count never drops below zero.
    if (openCount_ < 1) return;
    --openCount_;
    if (openCount_ == 0 && setPolicy_) setPolicy_(ActivationPolicy::accessory);
}

void RegularAppWindows::activateApp() {
    if (activate_) activate_();
}

}  // namespace vexmoor
