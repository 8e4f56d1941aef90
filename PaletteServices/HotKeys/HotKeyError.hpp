#pragma once

#include "PaletteCore/Support/ErrorValue.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace vexmoor {

// A hot key that could not be registered, with the status of the failing
// step. The statuses keep the numbers of the hot-key service the engine
// was written for, so the texts shown for them stay as they are.
class HotKeyError : public std::runtime_error, public Transferable<HotKeyError> {
public:
    // Another client (or another of our own hot keys) holds the combination.
    static constexpr std::int32_t combinationTakenStatus = -9878;
    // A press that is none of ours.
    static constexpr std::int32_t notHandledStatus = -9874;
    // The key code has no key on this X server (no evdev code, or a keycode
    // outside the server's range), or the server refused the grab as invalid.
    static constexpr std::int32_t invalidHotKeyStatus = -9879;
    // There is no X display: no hot key can be received.
    static constexpr std::int32_t noDisplayStatus = -9868;

    explicit HotKeyError(std::int32_t status);

    std::int32_t status() const noexcept { return status_; }
    bool isCombinationTaken() const noexcept { return status_ == combinationTakenStatus; }

    friend bool operator==(const HotKeyError& a, const HotKeyError& b) { return a.status_ == b.status_; }

private:
    std::int32_t status_;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::HotKeyError> {
    std::size_t operator()(const vexmoor::HotKeyError& error) const noexcept {
        return std::hash<std::int32_t>{}(error.status());
    }
};
