#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Engine/EngineFix.hpp"
#include "PaletteCore/Support/Localization.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexmoor {

void PrintTo(const EngineFix& fix, std::ostream* out) { *out << fix.description(); }

namespace {

// English texts: no translations for the length of a test.
class EngineTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Localization::bundle();
        Localization::setBundle(nullptr);
    }
    void TearDown() override { Localization::setBundle(saved_); }

private:
    Localization::Bundle saved_;
};

using EngineFixTest = EngineTextsTest;
using EngineErrorTest = EngineTextsTest;

TEST_F(EngineFixTest, EveryFixHasItsButtonTitle) {
    const std::pair<EngineFix, const char*> rows[] = {
        {EngineFix::openMIDIRemoteManager(), "Open MIDI Remote Manager"},
        {EngineFix::openSettings(), "Open Settings"},
        {EngineFix::openSettings("cubase"), "Open Settings"},
        {EngineFix::installScript(), "Install Script"},
        {EngineFix::grantAccessibility(), "Grant Access"},
        {EngineFix::allowDocuments(), "Open Desktop Settings"},
    };
    for (const auto& [fix, title] : rows) {
        EXPECT_EQ(fix.title(), title) << fix.description();
        // Linux has no Accessibility to grant and no privacy settings for
        // folders: those two are never offered.
        const bool offered =
            fix.kind != EngineFix::Kind::grantAccessibility && fix.kind != EngineFix::Kind::allowDocuments;
        EXPECT_EQ(fix.isOffered(), offered) << fix.description();
        EXPECT_EQ(EngineFix::offered(fix), offered ? std::optional(fix) : std::nullopt) << fix.description();
    }
    EXPECT_EQ(EngineFix::offered(std::nullopt), std::nullopt);
    EXPECT_EQ(EngineFix::filesAndFoldersAddress,
              "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders");
}

TEST_F(EngineFixTest, OnlyOpenSettingsCarriesATab) {
    const std::hash<EngineFix> hash;
    EXPECT_NE(EngineFix::openSettings(), EngineFix::openSettings("cubase"));
    EXPECT_NE(EngineFix::openSettings("cubase"), EngineFix::openSettings("macros"));
    EXPECT_EQ(EngineFix::openSettings("cubase"), EngineFix::openSettings("cubase"));
    EXPECT_NE(hash(EngineFix::openSettings()), hash(EngineFix::openSettings("cubase")));
    const EngineFix staleTab{EngineFix::Kind::installScript, "cubase"};
    EXPECT_EQ(staleTab, EngineFix::installScript());
    EXPECT_EQ(hash(staleTab), hash(EngineFix::installScript()));
    EXPECT_EQ(EngineFix::openSettings().description(), "openSettings(tab: nil)");
    EXPECT_EQ(EngineFix::openSettings("cubase").description(), "openSettings(tab: \"cubase\")");
}

TEST(SettingsTabID, NineTabsInTheWindowsOrder) {
    EXPECT_EQ(std::vector<std::string_view>(SettingsTabID::all.begin(), SettingsTabID::all.end()),
              (std::vector<std::string_view>{"general", "palette", "commands", "plugins", "macros", "quickActions",
                                             "cubase", "advanced", "support"}));
}

TEST_F(EngineErrorTest, EveryCaseHasItsTextAndFix) {
    const struct {
        EngineError error;
        const char* caseText;
        const char* text;
        std::optional<EngineFix> fix;
    } rows[] = {
        {EngineError::languageNotSupported(std::nullopt), "languageNotSupported(nil)",
         "Cubase's language (?) is not supported yet.", EngineFix::openSettings("cubase")},
        {EngineError::languageNotSupported("de"), "languageNotSupported(\"de\")",
         "Cubase's language (de) is not supported yet.", EngineFix::openSettings("cubase")},
        {EngineError::scriptGeneration("no template"), "scriptGeneration(\"no template\")",
         "The script could not be generated: no template", std::nullopt},
        {EngineError::pluginNotFound("Slot 3"), "pluginNotFound(\"Slot 3\")", "Slot 3 is not in the plug-in catalog.",
         std::nullopt},
        {EngineError::tagInUse(5), "tagInUse(5)", "Tag 5 belongs to a request in flight. Use another tag.",
         std::nullopt},
        {EngineError::scriptNotInstalledYet(), "scriptNotInstalledYet",
         "Install the script from the setup window first.", EngineFix::installScript()},
        {EngineError::noCatalog(), "noCatalog",
         "There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml.", std::nullopt},
        {EngineError::cubaseNotRunning(), "cubaseNotRunning", "Cubase is not running.", std::nullopt},
        {EngineError::transportRunning(), "transportRunning", "Stop the transport in Cubase to build the menu map.",
         std::nullopt},
        {EngineError::transportUnknown(), "transportUnknown",
         "Connect the MIDI Remote script first, so the palette can check that the transport is stopped.", std::nullopt},
        {EngineError::paletteVisible(), "paletteVisible", "Close the palette to build the menu map.", std::nullopt},
        {EngineError::accessibilityNotGranted(), "accessibilityNotGranted",
         "This needs Accessibility access, which Linux does not offer.", std::nullopt},
        {EngineError::templateMissing(), "templateMissing", "The script template is missing from the app bundle.",
         std::nullopt},
        {EngineError::noInserts(), "noInserts", "The selected track has no plug-ins in its insert slots.",
         std::nullopt},
        {EngineError::invalidSysEx(), "invalidSysEx",
         "Not a SysEx frame for the script, or an op outside 0x03 and 0x20\u20130x2F.", std::nullopt},
        {EngineError::notFound(), "notFound", "Not found.", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caseText);
        EXPECT_STREQ(row.error.what(), row.caseText);
        EXPECT_EQ(row.error.errorDescription(), row.text);
        EXPECT_EQ(row.error.fix(), row.fix);
    }
}

TEST_F(EngineErrorTest, TextsGoThroughTheTranslations) {
    auto bundle = std::make_shared<TranslationBundle>();
    bundle->texts = {{"Cubase's language (%@) is not supported yet.", "Die Sprache %@ fehlt."},
                     {"Install Script", "Skript installieren"}};
    Localization::setBundle(bundle);
    EXPECT_EQ(EngineError::languageNotSupported("fr").errorDescription(), "Die Sprache fr fehlt.");
    EXPECT_EQ(EngineError::scriptNotInstalledYet().fix()->title(), "Skript installieren");
    // The log form stays untranslated.
    EXPECT_STREQ(EngineError::languageNotSupported("fr").what(), "languageNotSupported(\"fr\")");
}

TEST(EngineError, EqualByCaseAndPayload) {
    const std::hash<EngineError> hash;
    EXPECT_EQ(EngineError::tagInUse(5), EngineError::tagInUse(5));
    EXPECT_EQ(hash(EngineError::tagInUse(5)), hash(EngineError::tagInUse(5)));
    EXPECT_NE(EngineError::tagInUse(5), EngineError::tagInUse(6));
    EXPECT_NE(EngineError::languageNotSupported(std::nullopt), EngineError::languageNotSupported(""));
    EXPECT_NE(EngineError::pluginNotFound("a"), EngineError::scriptGeneration("a"));
    EXPECT_NE(hash(EngineError::pluginNotFound("a")), hash(EngineError::scriptGeneration("a")));

    try {
        throw EngineError::notFound();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "notFound");
    }
}

}  // namespace
}  // namespace vexmoor
