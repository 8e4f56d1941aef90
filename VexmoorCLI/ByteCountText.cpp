/*
 * Turns a byte count into a short text for people. Under 1024 bytes it counts bytes. Otherwise it
 * divides by 1024 until the value, rounded to its unit's decimals, is below 1024. It then prints
 * the value, strips trailing zeros and puts in the locale's separator.
 */
#include "VexmoorCLI/ByteCountText.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace vexmoor {

std::string memoryByteCountText(std::uint64_t bytes) {
    if (bytes == 0) return L("Zero KB");
    if (bytes < 1024) return L(plural(bytes, "%ld byte", "%ld bytes"), bytes);

    struct Unit {
        std::string_view name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{
        {"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2},
    }};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Moves up a unit where rounding would print 1024 of the smaller one.
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // Example: 1048575 bytes is 1023.999 KB, which rounds to 1024 at 0 decimals, so it becomes
        // 0.99999 MB, printed "1.0" and shown as "1 MB".
        if (std::round(value * scale) / scale < 1024) break;
        value /= 1024;
        ++unit;
    }
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", units[unit].decimals, value);
    std::string number = digits;
    // Only units with decimals print a point, so KB's "40" keeps its zero.
    if (const auto point = number.find('.'); point != std::string::npos) {
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') {
            number.pop_back();
        } else {
            number.replace(point, 1, Localization::decimalSeparator());
        }
    }
    return number + " " + std::string(units[unit].name);
}

}  // namespace vexmoor
