#include "PaletteCore/Shortcuts/KeyStroke.hpp"
#include "PaletteCore/Shortcuts/ShortcutFormatter.hpp"
#include "ShortcutTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vexmoor {
namespace {

using namespace test;
TEST(ShortcutFormatterTest, StrokesShowAsMenuSymbols) {
    struct Row {
        KeyStroke stroke;
        std::string shown;
    } rows[] = {
        {KeyStroke(cmd | KeyModifiers::shift(), "P"), "\u21e7\u2318P"},
        {KeyStroke(allModifiers, "F5"), "\u2303\u2325\u21e7\u2318F5"},
        {KeyStroke({}, "Space"), "Space"},
        {KeyStroke(KeyModifiers::option(), "Left Arrow"), "\u2325\u2190"},
        {KeyStroke(cmd, "Pad0"), "\u2318Keypad 0"},
        {KeyStroke(KeyModifiers{24}, "Return"), "\u2318\u21a9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stroke.cubaseNotation());
        EXPECT_EQ(ShortcutFormatter::display(row.stroke), row.shown);
        EXPECT_EQ(row.stroke.displayString(), row.shown);
    }
    EXPECT_EQ(ShortcutFormatter::display(KeyModifiers{}), "");
    EXPECT_EQ(ShortcutFormatter::display(KeyModifiers{24}), "\u2318");
}

TEST(ShortcutFormatterTest, KeyNames) {
    struct Row {
        std::string key, shown;
    } rows[] = {
        {"Pad", "Pad"},
        {"Pad /", "Keypad /"},
        {"Pad\t*", "Keypad *"},
        {"Pad ", "Keypad "},
        {"Pad Enter", "Keypad Enter"},
        {"pad0", "pad0"},
        {"Return", "\u21a9"},
        {"return", "return"},
        {"Insert", "Insert"},
        {"Equals", "="},
        {"Del", "\u2326"},
        {"F13", "F13"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ShortcutFormatter::displayName(row.key), row.shown);
    }
}

TEST(ShortcutFormatterTest, CubaseNotationAndSummaries) {
    struct Row {
        std::string text, shown;
    } rows[] = {
        {"Command+Shift+P", "\u21e7\u2318P"},
        {"Shift+Command+p", "\u21e7\u2318P"},
        {"Pad *", "Keypad *"},
        {"Command+Shift++", "\u21e7\u2318+"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ShortcutFormatter::displayCubaseNotation(row.text), row.shown);
    }

    struct SummaryRow {
        std::vector<std::string> keys;
        std::optional<std::string> summary;
    } summaries[] = {
        {{}, std::nullopt},
        {{"Control+Return"}, "\u2303\u21a9"},
        {{"Command+S", "F2"}, "\u2318S +1"},
        {{"Command+S", "F2", "Shift+Pad +"}, "\u2318S +2"},
        {{""}, ""},
        {{"", "F2"}, " +1"},
    };
    for (const auto& row : summaries) {
        SCOPED_TRACE(row.keys.size());
        EXPECT_EQ(ShortcutFormatter::summary(row.keys), row.summary);
    }
}

}  // namespace
}  // namespace vexmoor
