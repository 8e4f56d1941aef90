#include "PaletteCore/Support/DecimalInteger.hpp"

#include <algorithm>
#include <charconv>

namespace vexmoor {

std::optional<std::int64_t> parseDecimalInteger(std::string_view text, PlusSign plus) {
    const bool hasSign = text.starts_with('-') || (plus == PlusSign::accepted && text.starts_with('+'));
    const std::string_view digits = hasSign ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars reads a "-" itself, so the minimum reads too, but no "+".
    if (text.starts_with('+')) text = digits;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace vexmoor
