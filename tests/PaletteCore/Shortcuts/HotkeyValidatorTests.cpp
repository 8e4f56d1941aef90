#include "PaletteCore/Shortcuts/HotkeyValidator.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace vexmoor {
namespace {

using namespace test;

TEST(HotkeyValidatorTest, RejectionsLookAtTheWholeRawValue) {
    struct Row {
        std::int64_t raw;
        std::optional<HotkeyRejection> rejection;
    } rows[] = {
        {0, HotkeyRejection::noModifier},
        {1, std::nullopt},
        {2, HotkeyRejection::optionOnly},
        {3, std::nullopt},
        {4, std::nullopt},
        {5, std::nullopt},
        {6, HotkeyRejection::optionShiftOnly},
        {7, std::nullopt},
        {8, std::nullopt},
        {10, std::nullopt},
        {14, std::nullopt},
        {16, std::nullopt},  // an unnamed bit alone
        {18, std::nullopt},  // option plus an unnamed bit
        {22, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(HotkeyValidator::rejection(KeyModifiers{row.raw}), row.rejection);
    }
    EXPECT_EQ(fromString<HotkeyRejection>("optionOnly"), HotkeyRejection::optionOnly);
    EXPECT_EQ(fromString<HotkeyRejection>("OptionOnly"), std::nullopt);
    EXPECT_EQ(toJSON(HotkeyRejection::optionShiftOnly), Json("optionShiftOnly"));
    EXPECT_THROW(fromJSON<HotkeyRejection>(Json("none")), DecodingError);
    EXPECT_EQ(allCases<HotkeyRejection>()[0], HotkeyRejection::noModifier);
}

TEST(HotkeyValidatorTest, ChecksStrokeAndConflicts) {
    const ShortcutIndex index(std::vector{
        command("Project Setup", {"Command+Shift+P"}),
        command("Zoom", {"A"}),
        command("Preferences", {"Shift+Command+P", "F2"}),
    });
    struct Row {
        const char* name;
        KeyCombo combo;
        std::optional<std::string_view> character;
        std::optional<HotkeyRejection> rejection;
        std::optional<std::string> stroke;
        std::vector<std::string> conflicts;
    } rows[] = {
        {"accepted with two conflicts",
         {35, cmd | shift},
         "p",
         std::nullopt,
         "Command+Shift+P",
         {"Project Setup", "Preferences"}},
        {"refused still reports conflicts", {0, {}}, "a", HotkeyRejection::noModifier, "A", {"Zoom"}},
        {"option alone", {0, opt}, "a", HotkeyRejection::optionOnly, "Option+A", {}},
        {"option and shift", {0, opt | shift}, "a", HotkeyRejection::optionShiftOnly, "Option+Shift+A", {}},
        {"option shift control", {0, opt | shift | ctrl}, "a", std::nullopt, "Control+Option+Shift+A", {}},
        {"shift alone", {0, shift}, "a", std::nullopt, "Shift+A", {}},
        {"control alone", {0, ctrl}, "a", std::nullopt, "Control+A", {}},
        {"option with an unnamed bit", {0, KeyModifiers{18}}, "a", std::nullopt, "Option+A", {}},
        {"unnamed keypad key", {71, cmd}, "=", std::nullopt, std::nullopt, {}},
        {"no character available", {35, opt}, std::nullopt, HotkeyRejection::optionOnly, std::nullopt, {}},
        {"named key needs no character", {120, {}}, std::nullopt, HotkeyRejection::noModifier, "F2", {"Preferences"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HotkeyCheck check = HotkeyValidator::check(row.combo, row.character, index);
        EXPECT_EQ(check.rejection, row.rejection);
        EXPECT_EQ(check.isAccepted(), !row.rejection);
        ASSERT_EQ(check.stroke.has_value(), row.stroke.has_value());
        if (check.stroke) {
            EXPECT_EQ(check.stroke->cubaseNotation(), *row.stroke);
        }
        EXPECT_EQ(names(check.cubaseConflicts), row.conflicts);
    }
}

TEST(HotkeyValidatorTest, ChecksCompareMemberwise) {
    const ShortcutIndex index(std::vector{command("Save", {"Command+S"})});
    const auto a = HotkeyValidator::check({1, cmd}, "s", index);
    const auto b = HotkeyValidator::check({1, cmd}, "S", index);
    const auto c = HotkeyValidator::check({1, cmd}, "d", index);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    std::unordered_set<HotkeyCheck> set = {a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace vexmoor
