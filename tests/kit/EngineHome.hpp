#pragma once

#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Model/AppVariant.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "support/ServicesTestSupport.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace vexmoor::test {

// A temporary home for one engine test: HOME and the XDG folders point
// into it (see TempHome: make it while the test has no other threads), the
// variant's data folder exists with mode 0700, and Cubase's preference
// folders and script folders keep the macOS layout below it.
class EngineHome {
public:
    // The fixture folder of preference files (tests/fixtures/...): a small
    // "Key Commands.xml" (seven commands, one macro), "PluginManager.xml"
    // (two plug-ins) and "lang.cfg" (English).
    static constexpr const char* preferencesFixture = "cubase-preferences";

    explicit EngineHome(AppVariant variant = AppVariant::development);
    // A home so deep that the development build's control socket takes
    // `socketPathBytes` bytes (TempHome).
    EngineHome(AppVariant variant, std::size_t socketPathBytes);

    const std::filesystem::path& home() const { return home_.home(); }
    const AppPaths& paths() const { return paths_; }

    // Copies the fixture into <home>/Library/Preferences/<folderName> and
    // gives that folder.
    std::filesystem::path installPreferences(const std::string& folderName = "Cubase 14",
                                             const std::string& fixture = preferencesFixture) const;
    // Where the generated script of this variant is installed for the product.
    std::filesystem::path scriptDirectory(CubaseProduct product = CubaseProduct::cubase) const;

private:
    TempHome home_;
    AppVariant variant_;
    AppPaths paths_;
};

// Cubase lists each macro as a command of the category "Macro" too: the
// text of a "Key Commands.xml" (the fixture's layout) with the command
// `name` listed in that category, before the list of macros. Throws when
// the text has no list of macros where the fixture has it.
std::string withMacroCommand(std::string keyCommands, std::string_view name);

}  // namespace vexmoor::test
