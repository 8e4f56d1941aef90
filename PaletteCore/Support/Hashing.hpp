#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vexmoor {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

template <class T>
void hashAppend(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

namespace hashing {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
concept StdHashable = requires(const T& value) {
    std::hash<T>{}(value);
};

template <class T>
concept Sequence = requires(const T& value) {
    value.begin();
    value.end();
    value.size();
};

}  // namespace hashing

// Adds one member of a value type to its hash so that equal members hash
// alike: an optional by presence then value, floating point with 0.0 and
// -0.0 alike, containers element by element in their order.
template <class T>
void hashField(std::size_t& seed, const T& value) {
    if constexpr (hashing::IsOptional<T>::value) {
        hashCombine(seed, value.has_value());
        if (value) hashField(seed, *value);
    } else if constexpr (std::is_floating_point_v<T>) {
        hashAppend(seed, value == 0 ? T(0) : value);
    } else if constexpr (hashing::StdHashable<T>) {
        hashAppend(seed, value);
    } else {
        static_assert(hashing::Sequence<T>, "no hash for this member type");
        hashCombine(seed, value.size());
        for (const auto& element : value) hashField(seed, element);
    }
}

// The hash of a value from its members, in declaration order.
template <class... T>
std::size_t hashFields(const T&... members) {
    std::size_t seed = 0;
    (hashField(seed, members), ...);
    return seed;
}

// Byte-wise string hash that also takes views, so maps keyed by
// std::string can be probed with a std::string_view without a copy:
//   std::unordered_map<std::string, V, StringHash, std::equal_to<>>
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    std::size_t operator()(const std::string& text) const noexcept { return operator()(std::string_view(text)); }
    std::size_t operator()(const char* text) const noexcept { return operator()(std::string_view(text)); }
};

}  // namespace vexmoor
