#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "PaletteCore/Support/EnumNames.hpp"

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
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};

// Times are hashed by their tick counts.
template <class T>
concept TimePoint = requires(const T& value) {
    value.time_since_epoch();
};
template <class T>
concept Duration = requires(const T& value) {
    typename T::period;
    value.count();
};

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

// Hash-keyed containers iterate in no fixed order, so equal ones may list
// their elements differently.
template <class T>
concept Unordered = Sequence<T> && requires {
    typename T::hasher;
};

}  // namespace hashing

// Adds one member of a value type to its hash so that equal members hash
// alike: an optional by a presence marker then its value, a variant by its
// case number then its payload, an enumeration with names by its raw
// string, floating point with 0.0 and -0.0 alike, a time by its ticks,
// ordered containers element by element, hash-keyed containers by their
// size and an order-free sum of their elements.
template <class T>
void hashField(std::size_t& seed, const T& value) {
    if constexpr (hashing::IsOptional<T>::value) {
        hashCombine(seed, value.has_value());
        if (value) hashField(seed, *value);
    } else if constexpr (hashing::IsVariant<T>::value) {
        hashCombine(seed, value.index());
        std::visit([&seed](const auto& payload) { hashField(seed, payload); }, value);
    } else if constexpr (hashing::IsPair<T>::value) {
        hashField(seed, value.first);
        hashField(seed, value.second);
    } else if constexpr (std::is_floating_point_v<T>) {
        hashAppend(seed, value == 0 ? T(0) : value);
    } else if constexpr (NamedEnum<T>) {
        hashAppend(seed, toString(value));
    } else if constexpr (hashing::TimePoint<T>) {
        hashField(seed, value.time_since_epoch());
    } else if constexpr (hashing::Duration<T>) {
        hashField(seed, value.count());
    } else if constexpr (hashing::StdHashable<T>) {
        hashAppend(seed, value);
    } else if constexpr (hashing::Unordered<T>) {
        std::size_t sum = 0;
        for (const auto& element : value) {
            std::size_t one = 0;
            hashField(one, element);
            sum += one;
        }
        hashCombine(seed, value.size());
        hashCombine(seed, sum);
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

// Declares the std::hash of a record from the listed members, in order;
// `value` names the record inside the list:
//   VEXMOOR_HASH_FIELDS(vexmoor::PluginChain, c, c.id, c.name, c.uids);
#define VEXMOOR_HASH_FIELDS(Type, value, ...)                                                                   \
    template <>                                                                                                 \
    struct std::hash<Type> {                                                                                    \
        std::size_t operator()(const Type& value) const noexcept { return ::vexmoor::hashFields(__VA_ARGS__); } \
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
