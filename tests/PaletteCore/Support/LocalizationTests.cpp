#include "PaletteCore/Support/Localization.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

Localization::Bundle bundleOf(std::initializer_list<std::pair<const std::string, std::string>> texts) {
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->texts.insert(texts.begin(), texts.end());
    return bundle;
}

// Puts the process's bundle and number locale back after each test.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Localization::bundle();
        savedNumbers_ = Localization::numberLocale();
    }
    void TearDown() override {
        Localization::setBundle(saved_);
        Localization::setNumberLocale(savedNumbers_);
    }

private:
    Localization::Bundle saved_;
    std::optional<std::string> savedNumbers_;
};

TEST_F(LocalizationTest, EnglishIsTheFallback) {
    EXPECT_EQ(L("Nothing was recorded"), "Nothing was recorded");
    EXPECT_EQ(L("%d steps recorded", 3), "3 steps recorded");
    EXPECT_EQ(L("Step %ld of %ld: %@", 2, std::size_t{5}, std::string("Undo")), "Step 2 of 5: Undo");
    EXPECT_EQ(L("Pong in %.1f ms.", 12.34), "Pong in 12" + Localization::decimalSeparator() + "3 ms.");
}

// Numbers follow the locale a program chose for the language it shows, as
// the CLDR writes them there, whatever the environment's; counts are
// written as printf writes them, without grouping.
TEST_F(LocalizationTest, NumbersFollowTheChosenNumberLocale) {
    const struct {
        const char* locale;
        const char* separator;
    } cases[] = {
        {"es", ","},
        {"es_ES", ","},
        {"es_MX", "."},  // Mexico writes a decimal point
        {"en", "."},
        {"de_DE", ","},
        {"no_such_language", "."},  // ICU's root locale
    };
    Localization::setBundle(bundleOf({{"%.1f MB", "%.1f MB"}, {"%ld commands", "%ld comandos"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Localization::setNumberLocale(c.locale);
        EXPECT_EQ(Localization::decimalSeparator(), c.separator);
        EXPECT_EQ(L("%.1f MB", 6.5), std::string("6") + c.separator + "5 MB");
        EXPECT_EQ(L("%ld commands", 24100), "24100 comandos");
    }
    // Switching back and forth looks the separator up again.
    Localization::setNumberLocale("es");
    EXPECT_EQ(L("Pong in %.1f ms.", 12.34), "Pong in 12,3 ms.");
    Localization::setNumberLocale("en");
    EXPECT_EQ(L("Pong in %.1f ms.", 12.34), "Pong in 12.3 ms.");
}

TEST(FormattingLocaleTest, TheEnvironmentsRegionStaysOnlyForItsOwnLanguage) {
    const struct {
        const char* name;
        const char* language;
        std::optional<std::string_view> environment;
        const char* locale;
    } cases[] = {
        {"no environment", "es", std::nullopt, "es"},
        {"the same language keeps its region", "es", "es_MX.UTF-8", "es_MX"},
        {"a modifier goes", "es", "es_ES@euro", "es_ES"},
        {"a bare language", "es", "es", "es"},
        {"another language", "es", "en_US.UTF-8", "es"},
        {"English over a German desktop", "en", "de_DE.UTF-8", "en"},
        {"English keeps Britain", "en", "en_GB.UTF-8", "en_GB"},
        {"C is no language", "en", "C.UTF-8", "en"},
        {"POSIX", "en", "POSIX", "en"},
        {"empty", "es", "", "es"},
        {"a longer code is another language", "es", "est_EE.UTF-8", "es"},
        {"a hyphen is read as a region", "es", "es-AR", "es_AR"},
        {"a language with a region", "es_ES", "es_AR.UTF-8", "es_AR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formattingLocale(c.language, c.environment), c.locale);
    }
}

TEST_F(LocalizationTest, WithoutArgumentsNothingIsInterpreted) {
    EXPECT_EQ(L("100% done"), "100% done");
    EXPECT_EQ(L("%d%% and %@"), "%d%% and %@");
    Localization::setBundle(bundleOf({{"50%", "50 %%"}}));
    EXPECT_EQ(L("50%"), "50 %%");
}

TEST_F(LocalizationTest, TranslationsReplaceTheEnglishText) {
    const std::string before = L("%d steps recorded", 3);
    Localization::setBundle(bundleOf({{"%d steps recorded", "%d pasos grabados"}, {"Quit Vexmoor", "Salir"}}));
    EXPECT_EQ(L("%d steps recorded", 3), "3 pasos grabados");
    EXPECT_EQ(L("Quit Vexmoor"), "Salir");
    EXPECT_EQ(L("Not translated"), "Not translated");
    EXPECT_EQ(before, "3 steps recorded");
}

TEST_F(LocalizationTest, TranslationWithOtherPlaceholdersFallsBackToEnglish) {
    Localization::setBundle(bundleOf({
        {"%ld of %ld", "%ld"},                 // one placeholder too few
        {"%@ failed", "%d fallos"},            // wrong kind
        {"Renamed to %@", "Renombrado a %s"},  // printf-only conversion
        {"%@ then %@", "%2$@ luego %1$@"},     // positional, not substituted
        {"%ld items", "%ld elementos y %@"},   // one placeholder too many
    }));
    EXPECT_EQ(L("%ld of %ld", 1, 2), "1 of 2");
    EXPECT_EQ(L("%@ failed", "Undo"), "Undo failed");
    EXPECT_EQ(L("Renamed to %@", "x"), "Renamed to x");
    EXPECT_EQ(L("%@ then %@", "a", "b"), "a then b");
    EXPECT_EQ(L("%ld items", 4), "4 items");
}

TEST(FormatTextTest, SubstitutesInOnePass) {
    struct Row {
        const char* name;
        std::string format;
        std::vector<FormatArgument> arguments;
        std::string separator, expected;
        bool matched;
    };
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const Row rows[] = {
        {"text", "Open %@?", {"Mixer"}, ".", "Open Mixer?", true},
        {"substituted text is not read again", "%@ and %d", {"%d%@", 5}, ".", "%d%@ and 5", true},
        {"integers", "%d/%ld", {-3, smallest}, ".", "-3/-9223372036854775808", true},
        {"unsigned beyond int64", "%ld", {largest}, ".", "18446744073709551615", true},
        {"one decimal", "%.1f ms", {2.25}, ".", "2.2 ms", true},
        {"locale separator", "%.1f MB", {1.75}, ",", "1,8 MB", true},
        {"no decimals", "%.0f of %.0f s", {2.5, 10.0}, ".", "2 of 10 s", true},
        {"two decimals", "%.2f s", {0.125}, ".", "0.12 s", true},
        {"default precision", "%f", {1.5}, ".", "1.500000", true},
        {"integer widened to a real", "%.1f", {3}, ".", "3.0", true},
        {"percent sign", "%ld%% done", {50}, ".", "50% done", true},
        {"unknown conversion stays", "%x %ld", {7}, ".", "%x 7", true},
        {"trailing percent stays", "%ld %", {7}, ".", "7 %", true},
        {"argument missing", "%@ of %@", {"a"}, ".", "a of %@", false},
        {"argument of another kind", "%d items", {"x"}, ".", "%d items", false},
        {"real for an integer", "%d items", {1.5}, ".", "%d items", false},
        {"argument left over", "%@", {"a", "b"}, ".", "a", false},
        {"non-ASCII text", "\u00ab%@\u00bb", {"Stra\u00dfe"}, ".", "\u00abStra\u00dfe\u00bb", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FormattedText result = formatText(row.format, row.arguments, row.separator);
        EXPECT_EQ(result.text, row.expected);
        EXPECT_EQ(result.matched, row.matched);
    }
}

// Readers racing a bundle switch see one bundle's whole text, never a mix.
TEST_F(LocalizationTest, SwitchingBundlesWhileReading) {
    const auto english = L("%@ and %@", "x", "y");
    const auto a = bundleOf({{"%@ and %@", "%@ und %@"}});
    const auto b = bundleOf({{"%@ and %@", "%@ et %@"}});
    std::atomic<bool> stop = false;
    std::atomic<int> unexpected = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000 && !stop; ++i) {
                const std::string text = L("%@ and %@", "x", "y");
                if (text != english && text != "x und y" && text != "x et y") ++unexpected;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) Localization::setBundle(i % 2 ? a : b);
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace vexmoor
