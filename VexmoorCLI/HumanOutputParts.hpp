#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the result texts and the diagnostic texts write alike.
namespace vexmoor::HumanOutput::parts {

inline constexpr std::string_view separator = " · ";

// A whole number, or "?" when it is unknown.
inline std::string decimal(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : "?";
}

}  // namespace vexmoor::HumanOutput::parts
