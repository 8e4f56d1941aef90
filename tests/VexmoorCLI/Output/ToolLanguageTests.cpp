/*
 * Checks how toolLanguage picks the language of the tool's words from LanguageSources and the
 * translations present, and how numberLocale picks the locale for numbers. The rows fix the order:
 * a stored choice comes first. Next comes each entry of the colon list in LANGUAGE, then the first
 * set one of LC_ALL, LC_MESSAGES and LANG, where C or POSIX means English. A choice without a
 * translation falls through, and English is what is left.
 */
#include "VexmoorCLI/ToolLanguage.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {
namespace {

// An English entry in LANGUAGE stops the scan, so fr:en:es gives English even though Spanish
// exists. Empty variables and empty list entries count as unset.
TEST(ToolLanguageTest, StoredChoiceThenLocaleVariablesMatchedAgainstExistingTranslations) {
    // A bare code matches its language in any region. A code with a region, like pt_BR, matches
    // only that region, and est does not match es.
    const std::vector<std::string> spanishOnly = {"es"};
    const std::vector<std::string> withRegion = {"es", "pt_BR"};
    // With no translations every row answers English, even when Spanish is asked for.
    const std::vector<std::string> none;
    // translations is a reference bound to the vectors above, which live as long as the array.
    struct Case {
        const char* name;
        LanguageSources sources;
        const std::vector<std::string>& translations;
        std::string expected;
    } cases[] = {
        {"nothing set", {}, spanishOnly, "en"},
        {"LANG with region and codeset", {.lang = "es_ES.UTF-8"}, spanishOnly, "es"},
        {"LANG with modifier", {.lang = "es_ES@euro"}, spanishOnly, "es"},
        {"bare LANG", {.lang = "es"}, spanishOnly, "es"},
        {"C means English", {.lcAll = "C", .lang = "es_ES.UTF-8"}, spanishOnly, "en"},
        {"C with codeset", {.lcAll = "C.UTF-8", .lang = "es_ES.UTF-8"}, spanishOnly, "en"},
        {"POSIX means English", {.lcMessages = "POSIX", .lang = "es_ES.UTF-8"}, spanishOnly, "en"},
        {"LC_ALL before LC_MESSAGES", {.lcAll = "es_MX.UTF-8", .lcMessages = "en_US.UTF-8"}, spanishOnly, "es"},
        {"LC_MESSAGES before LANG", {.lcMessages = "en_GB.UTF-8", .lang = "es_ES.UTF-8"}, spanishOnly, "en"},
        {"empty variables are unset", {.language = "", .lcAll = "", .lcMessages = "es_AR.UTF-8"}, spanishOnly, "es"},
        {"LANGUAGE before the locale", {.language = "es", .lcAll = "en_US.UTF-8"}, spanishOnly, "es"},
        {"LANGUAGE list falls through", {.language = "fr:de_DE:es_ES", .lang = "en_US.UTF-8"}, spanishOnly, "es"},
        {"LANGUAGE English entry decides", {.language = "fr:en:es"}, spanishOnly, "en"},
        {"LANGUAGE empty entries skipped", {.language = "::es:"}, spanishOnly, "es"},
        {"LANGUAGE without a match", {.language = "fr:it", .lang = "es_ES.UTF-8"}, spanishOnly, "es"},
        {"no translation falls to English", {.lang = "de_DE.UTF-8"}, spanishOnly, "en"},
        {"no translations at all", {.language = "es", .lang = "es_ES.UTF-8"}, none, "en"},
        {"a longer code is not a prefix match", {.lang = "est_EE.UTF-8"}, spanishOnly, "en"},
        {"region translation preferred", {.lang = "pt_BR.UTF-8"}, withRegion, "pt_BR"},
        {"region translation only for its region", {.lang = "pt_PT.UTF-8"}, withRegion, "en"},
        {"stored choice first", {.stored = "es", .lcAll = "C"}, spanishOnly, "es"},
        {"stored English beats the locale", {.stored = "en", .lang = "es_ES.UTF-8"}, spanishOnly, "en"},
        {"stored with region", {.stored = "es-ES", .lang = "C"}, spanishOnly, "es"},
        {"stored without translation falls through", {.stored = "fr", .lang = "es_ES.UTF-8"}, spanishOnly, "es"},
        {"stored empty falls through", {.stored = "", .lang = "es_ES.UTF-8"}, spanishOnly, "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolLanguage(c.sources, c.translations), c.expected);
    }
}

// The variables POSIX reads for numbers, in its order; LC_MESSAGES and
// LANGUAGE only choose the words.
TEST(ToolLanguageTest, NumbersComeFromTheNumberVariables) {
    // Returns the first non-empty one of LC_ALL, LC_NUMERIC and LANG unchanged, codeset included.
    // So C.UTF-8 is kept as it is rather than read as English, and with none set the result is
    // nullopt.
    struct Case {
        const char* name;
        LanguageSources sources;
        std::optional<std::string_view> expected;
    } cases[] = {
        {"nothing set", {}, std::nullopt},
        {"LANG", {.lang = "es_MX.UTF-8"}, "es_MX.UTF-8"},
        {"LC_NUMERIC before LANG", {.lcNumeric = "de_DE.UTF-8", .lang = "es_MX.UTF-8"}, "de_DE.UTF-8"},
        {"LC_ALL before LC_NUMERIC", {.lcAll = "C.UTF-8", .lcNumeric = "de_DE.UTF-8"}, "C.UTF-8"},
        {"empty variables are unset", {.lcAll = "", .lcNumeric = "", .lang = "es_ES.UTF-8"}, "es_ES.UTF-8"},
        {"the words' variables do not count", {.language = "es", .lcMessages = "es_ES.UTF-8"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sources.numberLocale(), c.expected);
    }
}

}  // namespace
}  // namespace vexmoor
