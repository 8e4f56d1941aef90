// Natural order: case aside, digit runs by value, accents still count.
#include "PaletteCore/Support/NaturalOrder.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(NaturalOrderTest, CaseDigitsAndAccents) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Take 2", "Take 10", -1},
        {"take 10", "Take 9", 1},
        {"a", "B", -1},
        {"Mix", "mix", 0},
        {"Reverb 007", "Reverb 7", 0},
        {"resume", "r\u00E9sum\u00E9", -1},
        {"", "a", -1},
        {"Track 1 copy 2", "Track 1 copy 12", -1},
    };
    for (const char* locale : {"", "C", "en_US", "es_ES"}) {
        const NaturalOrder order(locale);
        for (const auto& c : cases) {
            const int result = order.compare(c.a, c.b);
            EXPECT_EQ((result > 0) - (result < 0), c.sign) << locale << ": " << c.a << " / " << c.b;
            EXPECT_EQ(order(c.a, c.b), c.sign < 0);
        }
    }
}

}  // namespace
}  // namespace vexmoor
