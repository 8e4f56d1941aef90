#include "PaletteCore/Persistence/TranslationFile.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

TEST(TranslationFileTest, ReadsTextsAndNamesTheLanguageElseSaysWhyNot) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool read;
    } cases[] = {
        {"texts", R"({"Cancel": "Cancelar", "Count": 3, "%ld items": "%ld elementos"})", true},
        {"missing", std::nullopt, false},
        {"damaged", R"({"Cancel": )", false},
        {"not an object", R"(["Cancel", "Cancelar"])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "es.json");
        if (c.file) test::writeFile(dir / "es.json", *c.file);
        const TranslationFile::Reading reading = TranslationFile::read(dir.path(), "es");
        ASSERT_EQ(reading.bundle != nullptr, c.read);
        if (!c.read) {
            EXPECT_NE(reading.error.find("es.json"), std::string::npos) << reading.error;
            continue;
        }
        EXPECT_EQ(reading.bundle->texts.size(), 2u);  // the number is skipped
        EXPECT_EQ(reading.bundle->texts.at("Cancel"), "Cancelar");
        EXPECT_EQ(reading.bundle->localizations, (std::vector<std::string>{"es", "en"}));
    }
}

TEST(TranslationFileTest, LanguagesAreTheJSONFilesOfTheFolder) {
    test::TempDir dir;
    for (const char* name : {"pt_BR.json", "es.json", "README.txt", ".json"}) test::writeFile(dir / name, "{}");
    EXPECT_EQ(TranslationFile::languages(dir.path()), (std::vector<std::string>{"es", "pt_BR"}));
    EXPECT_TRUE(TranslationFile::languages(dir / "missing").empty());
}

}  // namespace
}  // namespace vexmoor
