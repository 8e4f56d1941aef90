#include "PaletteCore/Cubase/CubaseInstallation.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

using Components = std::vector<std::int64_t>;

TEST(CubaseInstallationTest, FromBundleIdentifierAndShortVersion) {
    struct Case {
        const char* identifier;
        std::optional<std::string> shortVersion;
        CubaseProduct product;
        std::int64_t major;
        Components components;
    };
    const std::vector<Case> cases = {
        {"com.steinberg.cubase14", "14.0.20", CubaseProduct::cubase, 14, {14, 0, 20}},
        {"com.steinberg.nuendo13", std::nullopt, CubaseProduct::nuendo, 13, {}},
        {"com.steinberg.cubase14", "15.0.10", CubaseProduct::cubase, 15, {15, 0, 10}},  // the version wins
        {"com.steinberg.cubase14", "14.0b1", CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase14", "14.0 beta", CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase014", std::nullopt, CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase14", "", CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase14", "+14.1", CubaseProduct::cubase, 14, {14, 1}},
        {"com.steinberg.cubase14", ".14..0.", CubaseProduct::cubase, 14, {14, 0}},
        {"com.steinberg.cubase14", " 14.0", CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase14", "-1.2", CubaseProduct::cubase, -1, {-1, 2}},
        {"com.steinberg.cubase14", "+-1", CubaseProduct::cubase, 14, {}},
        {"com.steinberg.cubase14", "99999999999999999999.1", CubaseProduct::cubase, 14, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.shortVersion.value_or("(none)"));
        const auto installation = CubaseInstallation::fromBundleIdentifier(
            c.identifier, c.shortVersion ? std::optional<std::string_view>(*c.shortVersion) : std::nullopt);
        ASSERT_TRUE(installation);
        EXPECT_EQ(installation->product, c.product);
        EXPECT_EQ(installation->bundleIdentifier, c.identifier);
        EXPECT_EQ(installation->majorVersion, c.major);
        EXPECT_EQ(installation->version, c.shortVersion);
        EXPECT_EQ(installation->versionComponents(), c.components);
    }
}

TEST(CubaseInstallationTest, RejectsOtherIdentifiers) {
    for (const char* identifier :
         {"com.steinberg.cubase", "com.steinberg.Cubase14", "com.steinberg.cubase14.app", "com.steinberg.cubase 14",
          "com.steinberg.cubase\u0661\u0664", "com.steinberg.dorico5", "com.example.cubase14",
          "com.steinberg.cubase99999999999999999999", ""}) {
        SCOPED_TRACE(identifier);
        EXPECT_EQ(CubaseInstallation::fromBundleIdentifier(identifier, "14.0.20"), std::nullopt);
        EXPECT_EQ(CubaseInstallation::fromBundleIdentifier(identifier, std::nullopt), std::nullopt);
    }
}

TEST(CubaseInstallationTest, Folders) {
    const std::filesystem::path home = "/home/u";
    const auto cubase = *CubaseInstallation::fromBundleIdentifier("com.steinberg.cubase14", "14.0.20");
    EXPECT_EQ(cubase.preferencesFolderName(), "Cubase 14");
    EXPECT_EQ(cubase.preferencesDirectory(home), "/home/u/Library/Preferences/Cubase 14");
    EXPECT_EQ(cubase.scriptDirectory(home, AppVariant::development),
              "/home/u/Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Tesk/VexmoorDev");
    const auto nuendo = *CubaseInstallation::fromBundleIdentifier("com.steinberg.nuendo13", std::nullopt);
    EXPECT_EQ(nuendo.preferencesFolderName(), "Nuendo 13");
    EXPECT_EQ(scriptDirectory(CubaseProduct::nuendo, home, AppVariant::release),
              "/home/u/Documents/Steinberg/Nuendo/MIDI Remote/Driver Scripts/Local/Tesk/Vexmoor");

    std::unordered_set<CubaseInstallation> set = {cubase, nuendo, cubase};
    EXPECT_EQ(set.size(), 2u);
}

TEST(CubaseProductTest, RawValuesAndJSON) {
    EXPECT_EQ(allCases<CubaseProduct>(), (std::array{CubaseProduct::cubase, CubaseProduct::nuendo}));
    EXPECT_EQ(toJSON(CubaseProduct::nuendo), "Nuendo");
    EXPECT_EQ(fromJSON<CubaseProduct>("Cubase"), CubaseProduct::cubase);
    EXPECT_EQ(fromString<CubaseProduct>("cubase"), std::nullopt);
    EXPECT_THROW(fromJSON<CubaseProduct>("cubase"), DecodingError);
    EXPECT_EQ(fromJSON<CubaseArchitecture>("x86_64"), CubaseArchitecture::x86_64);
    EXPECT_THROW(fromJSON<CubaseArchitecture>("ARM64"), DecodingError);
}

TEST(CubaseArchitectureTest, FromExecutableCPUType) {
    const std::vector<std::pair<std::optional<std::int64_t>, CubaseArchitecture>> cases = {
        {0x0100000C, CubaseArchitecture::arm64},   {16777223, CubaseArchitecture::x86_64},
        {0x0000000C, CubaseArchitecture::unknown},  // 32-bit Arm
        {7, CubaseArchitecture::unknown},          {std::nullopt, CubaseArchitecture::unknown},
    };
    for (const auto& [cpuType, architecture] : cases) EXPECT_EQ(cubaseArchitecture(cpuType), architecture);
}

TEST(CubaseArchitectureTest, FromELFMachine) {
    const std::vector<std::pair<std::optional<std::int64_t>, CubaseArchitecture>> cases = {
        {62, CubaseArchitecture::x86_64},
        {183, CubaseArchitecture::arm64},
        {40, CubaseArchitecture::unknown},  // 32-bit Arm
        {3, CubaseArchitecture::unknown},   // i386
        {std::nullopt, CubaseArchitecture::unknown},
    };
    for (const auto& [machine, architecture] : cases)
        EXPECT_EQ(cubaseArchitectureFromELFMachine(machine), architecture);
}

TEST(CubaseLanguageTest, CodeFromLangCfg) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"US\n", "us"},
        {"de", "de"},
        {"\xef\xbb\xbf"
         "fr\r\n",
         "fr"},                               // byte-order mark
        {"\t\u00a0ja\u2028\u200b", "ja"},     // no-break space, line separator, zero-width space
        {"pt BR", "pt br"},                   // inner space stays
        {" \r\n\t\x01\u200e", std::nullopt},  // nothing visible
        {"", std::nullopt},
        {"\xff"
         "EN",
         "\ufffden"},  // ill-formed bytes become U+FFFD
        {"\u00c9S", "\u00e9s"},
    };
    for (const auto& [bytes, code] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(CubaseLanguage::code(bytes), code);
    }
}

}  // namespace
}  // namespace vexmoor
