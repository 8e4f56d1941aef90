#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vexmoor {

// The parts with `separator` between each two, empty parts included.
inline std::string joined(std::span<const std::string> parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

inline std::string joined(std::initializer_list<std::string> parts, std::string_view separator) {
    return joined(std::span<const std::string>(parts.begin(), parts.size()), separator);
}

}  // namespace vexmoor
