/*
 * Tests that InterfaceTranslations::load builds a bundle naming the localizations in use and the
 * translated texts, and that the shipped Spanish resource matches the English texts it translates.
 * Each load case writes an es.json, or none, into a fresh temporary directory, loads it, and
 * checks three things: the localization list, one lookup through translated, and that a non-string
 * value is dropped. The second test reads the resource from the source tree. It compares
 * placeholder sequences between every key and its translation, and checks that every settings
 * error text and connection text has an entry.
 */
#include "Vexmoor/Settings/InterfaceTranslations.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"
#include "Vexmoor/Settings/SettingsText.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace vexmoor {
namespace {

using test::TempDir;

// Writes the text exactly as given, even when it is not valid JSON, so the cases can supply
// truncated or wrongly shaped files.
void writeTranslations(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; }

// Falls back to the key itself when the bundle has no text for it, so "Cancelled." with no Spanish
// entry reads "Cancelled.".
std::string translated(const Localization::Bundle& bundle, const std::string& key) {
    const auto found = bundle->texts.find(key);
    return found == bundle->texts.end() ? key : found->second;
}

// Only es.json is ever written, so the cases differ by language and file content. A valid object
// gives {"es", "en"}. English, a missing file, truncated JSON or a top-level array each leave only
// {"en"} and the English text.
TEST(InterfaceTranslationsTest, LoadsTheChosenLanguageAndFallsBackToEnglish) {
    struct Case {
        const char* name;
        AppLanguage language;
        std::optional<std::string> file;
        std::vector<std::string> localizations;
        std::string cancelled;
    } cases[] = {
        {"Spanish", AppLanguage::spanish, R"({"Cancelled.": "Cancelado.", "Odd": 3})", {"es", "en"}, "Cancelado."},
        {"English needs no file", AppLanguage::english, R"({"Cancelled.": "Cancelado."})", {"en"}, "Cancelled."},
        {"missing file", AppLanguage::spanish, std::nullopt, {"en"}, "Cancelled."},
        {"damaged file", AppLanguage::spanish, R"({"Cancelled.": )", {"en"}, "Cancelled."},
        {"not an object", AppLanguage::spanish, R"(["Cancelado."])", {"en"}, "Cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A nullopt file leaves the directory empty, which is the missing-file case.
        if (c.file) writeTranslations(dir / "es.json", *c.file);
        const auto bundle = InterfaceTranslations::load(c.language, dir.path());
        EXPECT_EQ(bundle->localizations, c.localizations);
        EXPECT_EQ(translated(bundle, "Cancelled."), c.cancelled);
        // In the Spanish case "Odd" maps to the number 3; it must be absent from texts in every
        // case, so non-string values are skipped rather than stored.
        EXPECT_FALSE(bundle->texts.contains("Odd"));
    }
}

// Placeholders in order: a translation that drops or swaps one would show
// the English text (or, worse, the wrong number).
std::vector<std::string> placeholders(const std::string& text) {
    // Matches %@, %d, %ld and %f with an optional dot and digits, such as %.1f; only these kinds
    // take part in the comparison.
    static const std::regex pattern("%(@|ld|d|\\.?[0-9]*f)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

TEST(InterfaceTranslationsTest, TheShippedSpanishKeepsEveryPlaceholderAndCoversTheSettingsTexts) {
    std::stringstream text;
    text << std::ifstream(test::sourcePath("resources/translations/es.json")).rdbuf();
    const Json spanish = parseJSONText(text.str());
    ASSERT_TRUE(spanish.is_object());
    for (const auto& [english, translation] : spanish.items()) {
        SCOPED_TRACE(english);
        ASSERT_TRUE(translation.is_string());
        // Comparing whole ordered lists catches both dropped and swapped placeholders: "%d of %@"
        // against "%@ de %d" gives different vectors.
        EXPECT_EQ(placeholders(translation.get<std::string>()), placeholders(english));
    }
    // Casts each integer from 0 up to portsBusy, so exactly the error codes in that range are
    // checked.
    for (int code = 0; code <= static_cast<int>(PaletteErrorCode::portsBusy); ++code) {
        const std::string english = SettingsText::error(static_cast<PaletteErrorCode>(code));
        EXPECT_TRUE(spanish.contains(english)) << english;
    }
    // Likewise covers every connection state from 0 through connected.
    for (int state = 0; state <= static_cast<int>(ConnectionState::connected); ++state) {
        const std::string english = SettingsText::connection(static_cast<ConnectionState>(state));
        EXPECT_TRUE(spanish.contains(english)) << english;
    }
}

}  // namespace
}  // namespace vexmoor
