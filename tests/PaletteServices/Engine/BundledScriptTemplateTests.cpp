/*
 * Checks BundledScriptTemplate::load, which reads the script template from a given folder, or from
 * resourceDirectory() when called without one. An absent template throws
 * EngineError::templateMissing whatever the folder. A present file whose bytes are not UTF-8
 * throws filesystem_error.
 */
#include "PaletteServices/Engine/BundledScriptTemplate.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteServices/Engine/ErrorText.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// Passes only if load throws templateMissing with the user's sentence; FAIL() reports a normal
// return.
void expectMissing(const std::optional<fs::path>& folder) {
    try {
        BundledScriptTemplate::load(folder);
        FAIL() << "a template was found";
    } catch (const EngineError& error) {
        EXPECT_EQ(error, EngineError::templateMissing());
        EXPECT_EQ(error.errorDescription(), "The script template is missing from the app bundle.");
    }
}

TEST(BundledScriptTemplateTest, AFolderWithoutTheTemplateIsTemplateMissing) {
    test::TempDir folder;
    // No folder at all, an empty folder and a folder that does not exist all give the same error.
    expectMissing(std::nullopt);
    expectMissing(folder.path());
    expectMissing(folder / "no such folder");
}

TEST(BundledScriptTemplateTest, TheTemplateIsReadWholeAsUTF8) {
    test::TempDir folder;
    test::writeFile(folder / "Tesk_Vexmoor.template.js", "// Bässe\nvar CONFIG = null\n");
    EXPECT_EQ(BundledScriptTemplate::load(folder.path()), "// Bässe\nvar CONFIG = null\n");

    // The byte 0xFF never occurs in UTF-8, so the file must be refused, and ErrorText must
    // describe it as a file that cannot be read.
    test::writeFile(folder / "Tesk_Vexmoor.template.js", "var x = '\xff'\n");
    try {
        BundledScriptTemplate::load(folder.path());
        ADD_FAILURE() << "bytes that are no UTF-8 were taken";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(ErrorText::describe(error), "Vexmoor could not read the file “Tesk_Vexmoor.template.js”.")
            << "a file that cannot be read, not a folder that cannot be made";
    }
}

// The build must have copied resources/Tesk_Vexmoor.template.js into a folder named vexmoor, and
// the default load must return that copy byte for byte.
TEST(BundledScriptTemplateTest, ProgramsOfTheBuildFindTheCopyOfTheSourceTemplate) {
    const auto folder = BundledScriptTemplate::resourceDirectory();
    ASSERT_TRUE(folder.has_value()) << "the build copies the template to share/vexmoor";
    EXPECT_EQ(folder->filename(), "vexmoor");
    EXPECT_EQ(BundledScriptTemplate::load(), test::readFile(test::sourcePath("resources/Tesk_Vexmoor.template.js")));
}

}  // namespace
}  // namespace vexmoor
