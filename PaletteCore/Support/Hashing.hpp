#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vexmoor {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

template <class T>
void hashAppend(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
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
