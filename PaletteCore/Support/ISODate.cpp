/*
 * Converts Date, a count of 100 ns ticks since 1970, to and from three forms: seconds as a double,
 * whole milliseconds, and the fixed text YYYY-MM-DDTHH:MM:SSZ. formatISODate and parseISODate back
 * JSONCodec<Date>, so a Date goes into JSON as that text and is read back only from it. The
 * readers refuse or saturate values outside Date's range rather than let the arithmetic overflow.
 */
#include "PaletteCore/Support/ISODate.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace vexmoor {

using namespace std::chrono;

Date floorToSecond(Date date) { return floor<seconds>(date); }

namespace {
constexpr std::int64_t ticksPerSecond = DateTicks::period::den;
constexpr std::int64_t ticksPerMilli = ticksPerSecond / 1000;

std::int64_t ticksSince1970(Date date) { return date.time_since_epoch().count(); }
}  // namespace

double secondsSince1970(Date date) {
    // Whole seconds and the fraction apart: the tick count itself has more
    // digits than a double holds.
    const std::int64_t ticks = ticksSince1970(date);
    // Division truncates toward zero and the remainder keeps its sign, so -15,000,000 ticks gives
    // -1 + -0.5 = -1.5.
    return static_cast<double>(ticks / ticksPerSecond) +
           static_cast<double>(ticks % ticksPerSecond) / static_cast<double>(ticksPerSecond);
}

std::optional<Date> dateFromSecondsSince1970(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::floor(value);
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / ticksPerSecond);
    // This check runs before the casts below, because converting a double beyond the int64 range
    // to an integer is undefined.
    if (whole < -limit || whole > limit) return std::nullopt;
    // The fraction is measured up from the floor, so it is never negative: -1.5 gives whole -2 and
    // fraction 5,000,000 ticks, -15,000,000 in all. Rounding can reach a full 10,000,000, which
    // the checked add takes.
    const auto fraction = static_cast<std::int64_t>(std::llround((value - whole) * ticksPerSecond));
    std::int64_t ticks = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(whole), ticksPerSecond, &ticks) ||
        __builtin_add_overflow(ticks, fraction, &ticks))
        return std::nullopt;
    return Date{DateTicks{ticks}};
}

std::int64_t millisecondsSince1970(Date date) {
    const std::int64_t ticks = ticksSince1970(date);
    std::int64_t ms = ticks / ticksPerMilli;
    const std::int64_t rest = ticks % ticksPerMilli;
    // Halves round away from zero: 15,000 ticks gives 2 ms, -15,000 gives -2 ms, and 14,999 gives
    // 1 ms.
    if (rest >= ticksPerMilli / 2) ++ms;
    if (rest <= -ticksPerMilli / 2) --ms;
    return ms;
}

Date dateFromMillisecondsSince1970(std::int64_t ms) {
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / ticksPerMilli;
    // Past this limit, ms * ticksPerMilli would overflow, so the result clamps instead.
    if (ms > limit) return Date::max();
    if (ms < -limit) return Date::min();
    return Date{DateTicks{ms * ticksPerMilli}};
}

std::string formatISODate(Date date) {
    // Both floors round toward the past, so a date before 1970 still gets a day start at or before
    // it and a time of day from 00:00:00 to 23:59:59.
    const auto secs = floor<seconds>(date);
    const auto day = floor<days>(secs);
    const year_month_day ymd{day};
    if (ymd.year() < year{0} || ymd.year() > year{9999})
        throw EncodingError("Date " + std::to_string(static_cast<int>(ymd.year())) +
                            " lies outside the years 0000...9999.");
    const hh_mm_ss hms{secs - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Date> parseISODate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // Gives -1 for a non-digit, a value no field can otherwise take. Every index is in range
    // because the length was checked to be 20.
    const auto number = [&](std::size_t at, std::size_t width) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    int h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    // Second 60 is refused, so leap seconds never parse.
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Rejects days a month lacks, such as 2023-02-29.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

Json JSONCodec<Date>::encode(Date date) {
    return formatISODate(date);
}

Date JSONCodec<Date>::decode(const Json& json) {
    const auto text = fromJSON<std::string>(json);
    if (auto date = parseISODate(text)) return *date;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "Expected date string to be ISO8601-formatted.");
}

}  // namespace vexmoor
