#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexmoor {

enum class PlusSign { rejected, accepted };

// A signed 64-bit integer written in base 10: an optional "-" (or "+" where
// the caller accepts one), then ASCII digits only, with nothing around them.
// No locale is consulted. Anything else, overflow included, is no number.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text, PlusSign plus = PlusSign::rejected);

}  // namespace vexmoor
