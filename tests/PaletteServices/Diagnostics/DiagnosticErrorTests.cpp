/*
 * Checks that DiagnosticError compares, hashes and prints by its case together with the menu path
 * it carries.
 */
#include "PaletteServices/Diagnostics/DiagnosticError.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// A path compares title by title. So {"Edit > Undo"} as one title differs from {"Edit", "Undo"},
// and a shorter path differs from a longer one with the same start. Equal values must also hash
// alike.
TEST(DiagnosticErrorTest, EqualByCaseAndPath) {
    const DiagnosticError undo = DiagnosticError::menuItemNotFound({"Edit", "Undo"});
    EXPECT_EQ(undo, DiagnosticError::menuItemNotFound({"Edit", "Undo"}));
    EXPECT_NE(undo, DiagnosticError::menuItemNotFound({"Edit", "Redo"}));
    EXPECT_NE(undo, DiagnosticError::menuItemNotFound({"Edit"}));
    EXPECT_NE(undo, DiagnosticError::menuItemNotFound({"Edit > Undo"}));
    EXPECT_NE(DiagnosticError::menuItemNotFound({}), DiagnosticError::notTrusted());
    EXPECT_EQ(DiagnosticError::notTrusted(), DiagnosticError::notTrusted());
    EXPECT_NE(DiagnosticError::notTrusted(), DiagnosticError::menuBarUnavailable());
    EXPECT_EQ(std::hash<DiagnosticError>{}(undo),
              std::hash<DiagnosticError>{}(DiagnosticError::menuItemNotFound({"Edit", "Undo"})));
}

TEST(DiagnosticErrorTest, PrintsTheCaseWithItsPath) {
    EXPECT_STREQ(DiagnosticError::notTrusted().what(), "notTrusted");
    EXPECT_STREQ(DiagnosticError::menuBarUnavailable().what(), "menuBarUnavailable");
    // what() gives the case name alone, or for menuItemNotFound the name followed by the path as a
    // bracketed list of quoted titles, with inner quotes escaped by a backslash.
    EXPECT_STREQ(DiagnosticError::menuItemNotFound({"Edit", "Say \"hi\""}).what(),
                 R"(menuItemNotFound(["Edit", "Say \"hi\""]))");
}

}  // namespace
}  // namespace vexmoor
