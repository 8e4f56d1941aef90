#pragma once

#include "PaletteCore/Support/JSONCoding.hpp"

#include <chrono>
#include <cstdint>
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

// Seconds since 1970 as a double, the time form of the usage log. A value
// read back converts to the same double again.
double secondsSince1970(Date date);
// Nothing for a value that is not finite or lies outside the range of Date.
std::optional<Date> dateFromSecondsSince1970(double seconds);
// Whole milliseconds since 1970, halves rounded away from zero.
std::int64_t millisecondsSince1970(Date date);
// Saturates at the ends of the range of Date.
Date dateFromMillisecondsSince1970(std::int64_t milliseconds);

template <>
struct JSONCodec<Date> {
    static Json encode(Date date) { return formatISODate(date); }
    static Date decode(const Json& json);
};

}  // namespace vexmoor
