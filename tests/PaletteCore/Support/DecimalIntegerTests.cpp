#include "PaletteCore/Support/DecimalInteger.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vexmoor {
namespace {

constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
constexpr auto maximum = std::numeric_limits<std::int64_t>::max();

TEST(DecimalIntegerTest, ReadsSignedDecimalsAndNothingElse) {
    struct Row {
        const char* name;
        std::string_view text;
        std::optional<std::int64_t> withoutPlus;
        std::optional<std::int64_t> withPlus;
    };
    const Row rows[] = {
        {"zero", "0", 0, 0},
        {"leading zeros", "007", 7, 7},
        {"negative", "-42", -42, -42},
        {"minus zero", "-0", 0, 0},
        {"plus only where asked", "+42", std::nullopt, 42},
        {"largest", "9223372036854775807", maximum, maximum},
        {"smallest", "-9223372036854775808", minimum, minimum},
        {"one past the largest", "9223372036854775808", std::nullopt, std::nullopt},
        {"one past the smallest", "-9223372036854775809", std::nullopt, std::nullopt},
        {"far too long", "123456789012345678901234567890", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
        {"sign alone", "-", std::nullopt, std::nullopt},
        {"plus alone", "+", std::nullopt, std::nullopt},
        {"two signs", "+-5", std::nullopt, std::nullopt},
        {"double minus", "--5", std::nullopt, std::nullopt},
        {"leading blank", " 5", std::nullopt, std::nullopt},
        {"trailing blank", "5 ", std::nullopt, std::nullopt},
        {"trailing text", "5x", std::nullopt, std::nullopt},
        {"fraction", "1.5", std::nullopt, std::nullopt},
        {"exponent", "1e3", std::nullopt, std::nullopt},
        {"hexadecimal", "0x10", std::nullopt, std::nullopt},
        {"digit group", "1,000", std::nullopt, std::nullopt},
        {"fullwidth digit", "\xEF\xBC\x91", std::nullopt, std::nullopt},
        {"embedded nul",
         std::string_view("1\0"
                          "2",
                          3),
         std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseDecimalInteger(row.text), row.withoutPlus);
        EXPECT_EQ(parseDecimalInteger(row.text, PlusSign::accepted), row.withPlus);
    }
}

}  // namespace
}  // namespace vexmoor
