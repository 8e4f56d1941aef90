/*
 * Sets up the temporary home of an engine test and edits fixture text for it. The constructor
 * creates the variant's data folder, and installPreferences copies a fixture into Cubase's
 * preference folder below the home. withMacroCommand finds a fixed marker in a key-commands text
 * and inserts an entry there.
 */
#include "kit/EngineHome.hpp"

#include "support/TestSupport.hpp"

#include <stdexcept>

namespace vexmoor::test {

namespace fs = std::filesystem;

EngineHome::EngineHome(AppVariant variant) : EngineHome(variant, 0) {}

// home_ is declared before paths_, so the temporary home exists before the variant's paths are
// taken and the root is created.
EngineHome::EngineHome(AppVariant variant, std::size_t socketPathBytes)
    : home_(socketPathBytes), variant_(variant), paths_(AppPaths::standard(variant)) {
    paths_.createRoot();
}

fs::path EngineHome::installPreferences(const std::string& folderName, const std::string& fixture) const {
    const auto folder = home() / "Library" / "Preferences" / folderName;
    fs::create_directories(folder);
    // overwrite_existing lets a second install into the same folder replace the files instead of
    // throwing.
    fs::copy(testFixture(fixture), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return folder;
}

std::string withMacroCommand(std::string keyCommands, std::string_view name) {
    // Matches only this exact whitespace; any other layout makes find fail and the call throw.
    const std::string_view categoriesEnd = "   </list>\n   <list name=\"Macros\"";
    const auto end = keyCommands.find(categoriesEnd);
    if (end == std::string::npos)
        throw std::invalid_argument("Key Commands.xml without the end of its categories before its macros");
    const std::string category = "      <item>\n         <string name=\"Name\" value=\"Macro\"/>\n"
                                 "         <list name=\"Commands\" type=\"list\">\n"
                                 "            <item>\n               <string name=\"Name\" value=\"" +
                                 std::string(name) + "\"/>\n            </item>\n         </list>\n      </item>\n";
    // Inserting at the marker's start makes the new item the last child of the categories list.
    // Name "Undo Twice" gives an item "Macro" whose Commands list holds "Undo Twice".
    keyCommands.insert(end, category);
    return keyCommands;
}

fs::path EngineHome::scriptDirectory(CubaseProduct product) const {
    return vexmoor::scriptDirectory(product, home(), variant_);
}

}  // namespace vexmoor::test
