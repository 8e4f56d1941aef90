#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexmoor {

// Wall-clock time in ticks of 100 ns. A nanosecond count spans only the
// years 1678...2262; ticks hold every date of the text form below (years
// 0000...9999, the engine's distant past 0001-01-01 among them), and a
// usage-log time read from its double after 1987 writes back the same
// double, so every stored form reads back and writes again unchanged.
using DateTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using Date = std::chrono::time_point<std::chrono::system_clock, DateTicks>;

// The one date text of stored files: "YYYY-MM-DDTHH:MM:SSZ" in UTC, whole
// seconds. Formatting drops the fraction (the second at or before the date);
// a date outside the years 0000...9999 fails with EncodingError, as no
// reader would take its text back.
std::string formatISODate(Date date);
// Strict: exactly that form, a real calendar date, years 0000...9999.
std::optional<Date> parseISODate(std::string_view text);
// The whole second at or before `date`.
Date floorToSecond(Date date);

// 0001-01-01T00:00:00Z: what an absent stored date reads as. It lies in
// the text form's range, so it writes and reads back unchanged.
constexpr Date distantPast() {
    return Date(std::chrono::sys_days(std::chrono::year(1) / std::chrono::January / 1).time_since_epoch());
}

// Seconds since 1970 as a double, the time form of the usage log. A value
// read back converts to the same double again when it lies at least 2^29 s
// (17 years) from 1970, or is a whole number of ticks.
double secondsSince1970(Date date);
// Nothing for a value that is not finite or lies outside the range of Date.
std::optional<Date> dateFromSecondsSince1970(double seconds);
// Whole milliseconds since 1970, halves rounded away from zero.
std::int64_t millisecondsSince1970(Date date);
// Saturates at the ends of the range of Date.
Date dateFromMillisecondsSince1970(std::int64_t milliseconds);

template <>
struct JSONCodec<Date> {
    static Json encode(Date date);
    static Date decode(const Json& json);
};

}  // namespace vexmoor
