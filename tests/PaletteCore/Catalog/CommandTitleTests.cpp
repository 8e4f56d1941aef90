/*
 * Checks how CommandTitle::make builds a palette title from a command's category and readable
 * name, and pins the table of category labels that make draws on. The cases show that the label
 * leads, joined by ": ", unless every label word already appears in the name.
 */
#include "PaletteCore/Catalog/CommandTitle.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(CommandTitleTest, LabelsLeadUnlessTheNameHoldsThem) {
    struct Row {
        const char* name;
        std::string category, readableName, expected;
    };
    // In these cases the category must match a table key exactly, while words are compared
    // ignoring case and punctuation. For example, the label for "AddTrack" is "Add Track", and the
    // name "Add Audio" lacks "Track", so the title becomes "Add Track: Add Audio".
    const Row rows[] = {
        {"category without label", "Edit", "Left", "Left"},
        {"short name gets the label", "Nudge", "Left", "Nudge: Left"},
        {"name holds the label", "Nudge", "Nudge Left", "Nudge Left"},
        {"case is ignored", "Nudge", "nudge left", "nudge left"},
        {"label differs from category", "Devices", "Mixer", "Studio: Mixer"},
        {"two-word label", "AddTrack", "Audio", "Add Track: Audio"},
        {"both label words present", "AddTrack", "Add Audio Track", "Add Audio Track"},
        {"one label word missing", "AddTrack", "Add Audio", "Add Track: Add Audio"},
        {"punctuation is ignored", "AddTrack", "Add Track...", "Add Track..."},
        {"plural is another word", "Workspaces", "Lock Workspaces", "Workspace: Lock Workspaces"},
        {"empty name", "Nudge", "", "Nudge: "},
        {"category matches exactly", "nudge", "Left", "Left"},
        {"diacritics are not ignored", "Focus", "F\u00f3cus Project", "Focus: F\u00f3cus Project"},
        {"no camel-case splitting", "HeadTracking", "HeadTracking On", "Head Tracking: HeadTracking On"},
        {"no splitting of a long category", "Render in Place", "Render in Place (Settings)",
         "Render in Place (Settings)"},
    };
    for (const Row& row : rows) {
        // Tags any failure with the row's name, so a broken case can be found within the single
        // loop.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CommandTitle::make(row.category, row.readableName), row.expected);
    }
}

TEST(CommandTitleTest, TwentyLabels) {
    // The exact count means that adding or removing a label also needs a change here. Keys are raw
    // category strings and may contain spaces.
    EXPECT_EQ(CommandTitle::categoryLabels().size(), 20u);
    EXPECT_EQ(CommandTitle::categoryLabels().at("VRPlayerRemote"), "VR Player");
    EXPECT_EQ(CommandTitle::categoryLabels().at("Set Insert Length"), "Insert Length");
}

}  // namespace
}  // namespace vexmoor
