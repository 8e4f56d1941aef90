#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <cstdint>
#include <functional>

namespace vexmoor {

// A set of modifier keys as bits. Bits beyond the four members are kept
// unchanged: they take part in equality, hashing and the JSON form.
struct KeyModifiers {
    std::int64_t rawValue = 0;

    static constexpr KeyModifiers control() { return {1}; }
    static constexpr KeyModifiers option() { return {2}; }
    static constexpr KeyModifiers shift() { return {4}; }
    static constexpr KeyModifiers command() { return {8}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(KeyModifiers m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isSubset(KeyModifiers of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr bool isSuperset(KeyModifiers of) const { return of.isSubset(*this); }
    constexpr bool isDisjoint(KeyModifiers with) const { return (rawValue & with.rawValue) == 0; }
    constexpr void insert(KeyModifiers m) { rawValue |= m.rawValue; }
    constexpr void remove(KeyModifiers m) { rawValue &= ~m.rawValue; }

    friend constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) { return {a.rawValue | b.rawValue}; }
    friend constexpr KeyModifiers operator&(KeyModifiers a, KeyModifiers b) { return {a.rawValue & b.rawValue}; }
    friend constexpr KeyModifiers operator^(KeyModifiers a, KeyModifiers b) { return {a.rawValue ^ b.rawValue}; }
    // Subtracting: the members of `a` that are not in `b`.
    friend constexpr KeyModifiers operator-(KeyModifiers a, KeyModifiers b) { return {a.rawValue & ~b.rawValue}; }
    friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;
};

// One press of a physical key: the Mac virtual key code (layout
// independent) and the modifiers held with it. Any code is valid.
struct KeyCombo {
    std::uint16_t keyCode = 0;
    KeyModifiers modifiers;

    friend constexpr bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// A bare integer, any value.
template <>
struct JSONCodec<KeyModifiers> {
    static Json encode(KeyModifiers m);
    static KeyModifiers decode(const Json& json);
};

// {"keyCode": 0...65535, "modifiers": integer}, both required.
template <>
struct JSONCodec<KeyCombo> {
    static Json encode(const KeyCombo& combo);
    static KeyCombo decode(const Json& json);
};

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::KeyModifiers> {
    std::size_t operator()(vexmoor::KeyModifiers m) const noexcept { return std::hash<std::int64_t>{}(m.rawValue); }
};

template <>
struct std::hash<vexmoor::KeyCombo> {
    std::size_t operator()(const vexmoor::KeyCombo& c) const noexcept {
        return (static_cast<std::size_t>(c.keyCode) * 0x9E3779B97F4A7C15ull) ^
               std::hash<std::int64_t>{}(c.modifiers.rawValue);
    }
};
