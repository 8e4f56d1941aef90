#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    static UUID random();
    // The standard 36-character hyphenated form, hexadecimal digits of
    // either case; anything else gives nothing.
    static std::optional<UUID> parse(std::string_view text);
    // Upper-case hexadecimal digits.
    std::string string() const;

    friend auto operator<=>(const UUID&, const UUID&) = default;
};

template <>
struct JSONCodec<UUID> {
    static Json encode(const UUID& id);
    static UUID decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::UUID> {
    std::size_t operator()(const vexmoor::UUID& id) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) {
            a = (a << 8) | id.bytes[static_cast<std::size_t>(i)];
            b = (b << 8) | id.bytes[static_cast<std::size_t>(i + 8)];
        }
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
