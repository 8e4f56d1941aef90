#pragma once

#include <cstdint>
#include <functional>

namespace vexmoor {

// The engine's number for one hot key.
struct HotKeyID {
    std::uint32_t rawValue = 0;

    constexpr HotKeyID() = default;
    constexpr explicit HotKeyID(std::uint32_t raw) : rawValue(raw) {}
    friend constexpr bool operator==(HotKeyID, HotKeyID) = default;
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::HotKeyID> {
    std::size_t operator()(vexmoor::HotKeyID id) const noexcept { return std::hash<std::uint32_t>{}(id.rawValue); }
};
