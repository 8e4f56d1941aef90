#include "PaletteServices/Accessibility/CubaseUITable.hpp"

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "support/ServicesTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace vexmoor {
namespace {

TEST(CubaseUITableTest, TheBuiltInTableReadsTheEnglishMenus) {
    const CubaseUITable& us = CubaseUITable::us();
    EXPECT_EQ(us.languageCode, "us");
    const std::map<SelectionIndicator, MenuPath> indicators{
        {SelectionIndicator::somethingSelected, {"Edit", "Select", "None"}},
        {SelectionIndicator::audioSelected, {"Audio", "Open Sample Editor"}},
        {SelectionIndicator::midiSelected, {"MIDI", "Functions", "Legato"}},
    };
    EXPECT_EQ(us.indicatorPaths, indicators);
    EXPECT_EQ(us.undoPath, (MenuPath{"Edit", "Undo*"}));
    EXPECT_EQ(us.menuHints.size(), 33u);
    EXPECT_EQ(us.menuHints.at("Edit"), (std::vector<MenuPath>{{"Edit"}, {"MIDI"}, {"Cubase"}}));
    EXPECT_EQ(us.menuHints.at("VST Connect SE"), (std::vector<MenuPath>{{"VST Cloud", "VST Connect SE"}}));
    EXPECT_EQ(us.menuHints.at("Windows"), (std::vector<MenuPath>{{"Window"}}));
}

TEST(CubaseUITableTest, IndicatorsInDeclarationOrder) {
    const auto cases = allCases<SelectionIndicator>();
    const std::vector<SelectionIndicator> expected{SelectionIndicator::somethingSelected,
                                                   SelectionIndicator::audioSelected, SelectionIndicator::midiSelected};
    EXPECT_EQ(std::vector(cases.begin(), cases.end()), expected);
    EXPECT_EQ(fromString<SelectionIndicator>("midiSelected"), SelectionIndicator::midiSelected);
    EXPECT_EQ(fromString<SelectionIndicator>("MidiSelected"), std::nullopt);
}

TEST(CubaseUITableTest, ForLanguage) {
    EXPECT_EQ(CubaseUITable::forLanguage(" US \n"), &CubaseUITable::us());
    EXPECT_EQ(CubaseUITable::forLanguage("us"), &CubaseUITable::us());
    EXPECT_EQ(CubaseUITable::forLanguage("de"), nullptr);
    EXPECT_EQ(CubaseUITable::forLanguage(""), nullptr);
}

TEST(CubaseUITableTest, WindowKinds) {
    struct Row {
        std::string title;
        WindowKind expected;
    };
    const Row rows[] = {
        {"Key Editor - Audio 01", WindowKind::keyEditor},
        {"  MixConsole 2", WindowKind::mixConsole},
        {"Cubase Pro Project - Song", WindowKind::project},
        {"Nuendo Project", WindowKind::project},
        {"Project - Cubase", WindowKind::unknown},
        {"Cubase Pro - Project Notes", WindowKind::unknown},
        {"My Project", WindowKind::unknown},
        {"Sample Editor", WindowKind::sampleEditor},
        {"Cubase Pro Project - Key Editor", WindowKind::project},
        {"key editor - Audio 01", WindowKind::unknown},
        {"Drum Editor: Kit", WindowKind::drumEditor},
        {"Score Editor", WindowKind::scoreEditor},
        {"List Editor", WindowKind::listEditor},
        {"Audio Part Editor", WindowKind::audioPartEditor},
        {"Pattern Editor", WindowKind::patternEditor},
        {"Cubase  Project", WindowKind::project},  // empty pieces between spaces are dropped
        {"\nKey Editor", WindowKind::unknown},     // line breaks are not trimmed
        {"", WindowKind::unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(CubaseUITable::us().windowKind(row.title), row.expected);
    }
}

TEST(CubaseUITableTest, SelectionKinds) {
    struct Row {
        const char* name;
        SelectionIndicatorStates states;
        SelectionKind expected;
    };
    const Row rows[] = {
        {"audio unknown", {.somethingSelected = true, .midiSelected = true}, SelectionKind::unknown},
        {"audio, MIDI unknown", {.somethingSelected = true, .audioSelected = true}, SelectionKind::unknown},
        {"audio and MIDI", {.audioSelected = true, .midiSelected = true}, SelectionKind::mixed},
        {"audio alone", {.audioSelected = true, .midiSelected = false}, SelectionKind::audio},
        {"no audio, MIDI unknown", {.somethingSelected = true, .audioSelected = false}, SelectionKind::unknown},
        {"MIDI alone", {.audioSelected = false, .midiSelected = true}, SelectionKind::midi},
        {"neither, something unknown", {.audioSelected = false, .midiSelected = false}, SelectionKind::unknown},
        {"neither, something",
         {.somethingSelected = true, .audioSelected = false, .midiSelected = false},
         SelectionKind::other},
        {"nothing",
         {.somethingSelected = false, .audioSelected = false, .midiSelected = false},
         SelectionKind::nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selectionKind(row.states), row.expected);
    }
}

class LanguageFileTest : public ::testing::Test {
protected:
    void write(const std::string& bytes) { std::ofstream(folder / "lang.cfg", std::ios::binary) << bytes; }
    std::optional<std::string> code() const { return CubaseUITable::languageCodeInPreferencesFolder(folder.path()); }

    test::ShortTempDir folder;
};

TEST_F(LanguageFileTest, ReadsTheCode) {
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"code and line break", "us\n", "us"},
        {"case kept", " US\r\n", "US"},
        {"byte-order mark", "\xEF\xBB\xBFus\n", "us"},
        {"only white space", " \n\t", std::nullopt},
        {"only a byte-order mark", "\xEF\xBB\xBF", std::nullopt},
        {"empty", "", std::nullopt},
        {"invalid UTF-8 replaced", "d\xFF", "d\uFFFD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write(row.bytes);
        EXPECT_EQ(code(), row.expected);
    }
}

TEST_F(LanguageFileTest, AMissingFileHasNoCode) { EXPECT_EQ(code(), std::nullopt); }

// Read when the diagnostics ask: a FIFO must not hold the caller, and a
// file far larger than any code is not read into memory.
TEST_F(LanguageFileTest, OnlyASmallRegularFileIsRead) {
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::optional<std::string> expected;
    };
    const auto padded = [](std::size_t size) {
        return [size](const std::filesystem::path& file) {
            std::ofstream(file, std::ios::binary) << "us" << std::string(size - 2, ' ');
        };
    };
    const Row rows[] = {
        {"at the limit", padded(CubaseUITable::maxLanguageFileBytes), "us"},
        {"a byte past the limit", padded(CubaseUITable::maxLanguageFileBytes + 1), std::nullopt},
        {"FIFO", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, std::nullopt},
        {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(folder / "lang.cfg");
        row.make(folder / "lang.cfg");
        EXPECT_EQ(code(), row.expected);
    }
}

// The engine reads the language through the catalog's reader, the
// diagnostics through the table's: a byte-order mark must not set them apart.
TEST_F(LanguageFileTest, AgreesWithTheCatalogsReader) {
    for (const std::string bytes : {"\xEF\xBB\xBFus\n", "us", " us \r\n"}) {
        write(bytes);
        ASSERT_TRUE(code());
        EXPECT_EQ(CubaseUITable::forLanguage(*code()), CubaseUITable::forLanguage(*CubaseLanguage::code(bytes)));
        EXPECT_EQ(CubaseUITable::forLanguage(*code()), &CubaseUITable::us());
    }
}

}  // namespace
}  // namespace vexmoor
