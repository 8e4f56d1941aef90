#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexmoor {

// Pairs a request to the script with the replies that carry the same tag.
// Valid by construction: 1...16383 (two 7-bit groups on the wire), never 0.
class ScriptTag {
public:
    static constexpr std::int64_t minRawValue = 1;
    static constexpr std::int64_t maxRawValue = 0x3FFF;

    // Nothing outside 1...16383.
    static constexpr std::optional<ScriptTag> fromRawValue(std::int64_t raw) {
        if (raw < minRawValue || raw > maxRawValue) return std::nullopt;
        return ScriptTag(static_cast<std::int32_t>(raw));
    }
    static constexpr ScriptTag first() { return ScriptTag(1); }

    constexpr std::int64_t rawValue() const { return raw_; }
    // The tag after this one; wraps from 16383 to 1, skipping 0.
    constexpr ScriptTag next() const { return ScriptTag(raw_ == maxRawValue ? 1 : raw_ + 1); }
    std::string description() const { return std::to_string(raw_); }

    friend constexpr auto operator<=>(const ScriptTag&, const ScriptTag&) = default;

private:
    constexpr explicit ScriptTag(std::int32_t raw) : raw_(raw) {}
    std::int32_t raw_;
};

// A bare JSON integer; a value outside 1...16383 is corrupted data.
template <>
struct JSONCodec<ScriptTag> {
    static Json encode(ScriptTag tag);
    static ScriptTag decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::ScriptTag> {
    std::size_t operator()(vexmoor::ScriptTag tag) const noexcept { return std::hash<std::int64_t>{}(tag.rawValue()); }
};
