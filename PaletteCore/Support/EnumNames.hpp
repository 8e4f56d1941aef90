#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vexmoor {

template <class E>
struct EnumCase {
    E value;
    std::string_view name;
};

// Specialise for an enumeration with text raw values:
//   template <> struct EnumTraits<X> {
//       static constexpr std::string_view typeName = "X";
//       static constexpr EnumCase<X> cases[] = {{X::a, "a"}, ...};  // declaration order
//   };
template <class E>
struct EnumTraits;

template <class E>
concept NamedEnum = requires {
    EnumTraits<E>::typeName;
    EnumTraits<E>::cases;
};

template <NamedEnum E>
constexpr std::string_view toString(E value) {
    for (const auto& c : EnumTraits<E>::cases)
        if (c.value == value) return c.name;
    return {};
}

// Exact, case-sensitive match of a raw value.
template <NamedEnum E>
constexpr std::optional<E> fromString(std::string_view text) {
    for (const auto& c : EnumTraits<E>::cases)
        if (c.name == text) return c.value;
    return std::nullopt;
}

template <NamedEnum E>
constexpr auto allCases() {
    constexpr std::size_t count = std::size(EnumTraits<E>::cases);
    std::array<E, count> values{};
    for (std::size_t i = 0; i < count; ++i) values[i] = EnumTraits<E>::cases[i].value;
    return values;
}

}  // namespace vexmoor
