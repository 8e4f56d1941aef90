#pragma once

#include "PaletteCore/Support/JSONCoding.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

using Date = std::chrono::system_clock::time_point;

// The one date text of stored files: "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole
// seconds. Formatting drops the fraction (the second at or before the date).
std::string formatISODate(Date date);
// Strict: exactly that form, a real calendar date, years 0000...9999.
std::optional<Date> parseISODate(std::string_view text);
// The whole second at or before `date`.
Date floorToSecond(Date date);

template <>
struct JSONCodec<Date> {
    static Json encode(Date date) { return formatISODate(date); }
    static Date decode(const Json& json);
};

}  // namespace vexmoor
