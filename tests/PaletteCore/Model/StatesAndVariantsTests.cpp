/*
 * Tests the app's state and variant enums. ConnectionState compares in declaration order, and
 * PaletteErrorCode values equal their positions with case-sensitive raw names. Status enums encode
 * as their exact raw text. AppVariant follows the bundle identifier, and each variant has its own
 * names, MIDI unique IDs and default hotkey.
 */
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Model/ConnectionState.hpp"
#include "PaletteCore/Model/PaletteErrorCode.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexmoor {
namespace {

// Comparison follows declaration order: cubaseNotRunning is lowest and connected is highest of the
// seven states.
TEST(ConnectionStateTest, OrderedAsDeclared) {
    auto states =
        std::vector{ConnectionState::connected, ConnectionState::cubaseNotRunning, ConnectionState::notResponding};
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector{ConnectionState::cubaseNotRunning, ConnectionState::notResponding,
                                   ConnectionState::connected}));
    EXPECT_LT(ConnectionState::waitingForScript, ConnectionState::scriptOutdated);
    EXPECT_EQ(allCases<ConnectionState>().size(), 7u);
    for (auto s : allCases<ConnectionState>()) {
        EXPECT_GE(s, ConnectionState::cubaseNotRunning);
        EXPECT_LE(s, ConnectionState::connected);
    }
}

// Each of the 23 codes has an underlying value equal to its position, so portsBusy is last.
// "multipleInstances" is a raw value of both PaletteErrorCode and ConnectionState.
TEST(PaletteErrorCodeTest, RawValuesAndPositions) {
    const auto codes = allCases<PaletteErrorCode>();
    ASSERT_EQ(codes.size(), 23u);
    EXPECT_EQ(fromString<PaletteErrorCode>("portsBusy"), codes.back());
    EXPECT_EQ(fromString<PaletteErrorCode>("PortsBusy"), std::nullopt);
    EXPECT_EQ(static_cast<int>(*fromString<PaletteErrorCode>("noInstrumentSlot")), 9);
    EXPECT_EQ(static_cast<int>(*fromString<PaletteErrorCode>("multipleInstances")), 19);
    EXPECT_EQ(fromString<ConnectionState>("multipleInstances"), ConnectionState::multipleInstances);
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(codes[i]), i);
}

TEST(StatusEnumsTest, JSONIsTheExactRawValue) {
    EXPECT_EQ(fromJSON<AccessibilityStatus>(Json("granted")), AccessibilityStatus::granted);
    EXPECT_THROW(fromJSON<AccessibilityStatus>(Json("Granted")), DecodingError);
    EXPECT_EQ(toJSON(LaunchAtLoginStatus::requiresApproval), Json("requiresApproval"));
}

// Only the exact identifier gives release. A missing, suffixed, case-changed or space-padded
// identifier falls back to development.
TEST(AppVariantTest, FromBundleIdentifier) {
    const std::vector<std::pair<std::optional<std::string_view>, AppVariant>> cases = {
        {"ad.tesk.Vexmoor", AppVariant::release},         {std::nullopt, AppVariant::development},
        {"ad.tesk.Vexmoor.dev", AppVariant::development}, {"AD.TESK.VEXMOOR", AppVariant::development},
        {"ad.tesk.Vexmoor ", AppVariant::development},
    };
    for (const auto& [identifier, variant] : cases) {
        SCOPED_TRACE(identifier.value_or("<none>"));
        EXPECT_EQ(appVariant(identifier), variant);
    }
    // currentAppVariant applies the same rule to the identifier the build carries.
    EXPECT_EQ(currentAppVariant(), appVariant(builtBundleIdentifier()));
}

TEST(AppVariantTest, NamesAndNumbers) {
    EXPECT_EQ(scriptFileName(AppVariant::development), "Tesk_VexmoorDev.js");
    EXPECT_EQ(scriptFileName(AppVariant::release), "Tesk_Vexmoor.js");
    EXPECT_EQ(dataDirectoryName(AppVariant::development), "VexmoorDev");
    EXPECT_EQ(midiPortName(AppVariant::development), "Vexmoor Dev");
    EXPECT_EQ(scriptDeviceName(AppVariant::development), "VexmoorDev");
    EXPECT_EQ(bundleName(AppVariant::development), "Vexmoor Dev.app");
    // For every variant, both MIDI unique IDs share the same upper 16 bits, and the script file
    // name is built from the device name.
    for (auto v : allCases<AppVariant>()) {
        EXPECT_EQ(midiSourceUniqueID(v) >> 16, 0x5176);
        EXPECT_EQ(midiDestinationUniqueID(v) >> 16, 0x5176);
        EXPECT_EQ(scriptFileName(v), "Tesk_" + std::string(scriptDeviceName(v)) + ".js");
    }
    EXPECT_EQ(midiDestinationUniqueID(AppVariant::development) & 0xFFFF, 0xD002);
    const KeyCombo release = defaultHotkey(AppVariant::release);
    const KeyCombo development = defaultHotkey(AppVariant::development);
    EXPECT_EQ(release, (KeyCombo{35, {12}}));
    EXPECT_EQ(development.keyCode, release.keyCode);
    // The development hotkey keeps the release key code and adds control to the release modifiers,
    // with no other bit outside them.
    EXPECT_EQ(development.modifiers - release.modifiers, KeyModifiers::control());
}

}  // namespace
}  // namespace vexmoor
