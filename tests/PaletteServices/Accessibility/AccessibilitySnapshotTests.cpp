#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Accessibility/AccessibilitySnapshot.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

const AccessibilitySnapshot fresh{
    .isCubaseFrontmost = true,
    .selection = SelectionKind::midi,
    .window = WindowKind::keyEditor,
    .windowTitle = "Key Editor - MIDI 01",
    .lastUndo = "Undo Quantize",
    .isComplete = true,
};

TEST(AccessibilitySnapshotTest, UnknownDiffersOnlyInTheFrontMostFlag) {
    const auto front = AccessibilitySnapshot::unknown(true);
    const auto back = AccessibilitySnapshot::unknown(false);
    EXPECT_TRUE(front.isCubaseFrontmost);
    EXPECT_FALSE(back.isCubaseFrontmost);
    auto flipped = back;
    flipped.isCubaseFrontmost = true;
    EXPECT_EQ(flipped, front);
    EXPECT_EQ(front.selection, SelectionKind::unknown);
    EXPECT_EQ(front.window, WindowKind::unknown);
    EXPECT_FALSE(front.windowTitle || front.lastUndo || front.isComplete || front.isStale);
}

TEST(AccessibilitySnapshotTest, AStaleCopyIsNotTheFreshOne) {
    auto stale = fresh;
    stale.isStale = true;
    EXPECT_NE(stale, fresh);
    auto otherTitle = fresh;
    otherTitle.windowTitle = "Key Editor - MIDI 02";
    EXPECT_NE(otherTitle, fresh);
}

TEST(AccessibilitySnapshotTest, ApplyCopiesWhatTheContextHolds) {
    ContextSnapshot context{.epoch = 7, .settled = true, .lastUndo = "Undo Delete"};
    fresh.apply(context);
    EXPECT_TRUE(context.isCubaseFrontmost);
    EXPECT_EQ(context.selection, SelectionKind::midi);
    EXPECT_EQ(context.window, WindowKind::keyEditor);
    EXPECT_EQ(context.lastUndo, "Undo Quantize");
    EXPECT_EQ(context.epoch, 7);
    EXPECT_TRUE(context.settled);

    AccessibilitySnapshot::unknown(false).apply(context);
    EXPECT_EQ(context.lastUndo, std::nullopt);
    EXPECT_FALSE(context.isCubaseFrontmost);
    EXPECT_EQ(context.selection, SelectionKind::unknown);
}

TEST(AccessibilityPermissionTest, Status) {
    struct Row {
        AccessibilityTrust trust;
        AccessibilityStatus expected;
    };
    const Row rows[] = {
        {{.isTrusted = true, .wasPreviouslyGranted = false}, AccessibilityStatus::granted},
        {{.isTrusted = true, .wasPreviouslyGranted = true}, AccessibilityStatus::granted},
        {{.isTrusted = false, .wasPreviouslyGranted = true}, AccessibilityStatus::revoked},
        {{.isTrusted = false, .wasPreviouslyGranted = false}, AccessibilityStatus::notGranted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(toString(row.expected));
        EXPECT_EQ(AccessibilityPermission::status(row.trust), row.expected);
    }
}

TEST(AccessibilityPermissionTest, LinuxIsNeverTrusted) {
    EXPECT_FALSE(AccessibilityPermission::isTrusted());
    EXPECT_FALSE(AccessibilityPermission::requestTrust());
    EXPECT_EQ(AccessibilityPermission::status({.isTrusted = AccessibilityPermission::isTrusted()}),
              AccessibilityStatus::notGranted);
}

}  // namespace
}  // namespace vexmoor
