/*
 * Shared catalog data for the CLI handler tests, built once per fixture instance. The constructor
 * fills a Catalog and moves it into a shared const pointer. It then sets up library aliases and a
 * hidden category. From the catalog, library, macros and chains it builds the search index with no
 * synonyms, and from the catalog's commands a ShortcutIndex. Index and shortcuts read the finished
 * catalog and library, so they must stay last. Hidden entries and aliases live only in the library
 * and the index; the catalog keeps every command.
 */
#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/Synonyms.hpp"
#include "PaletteCore/Shortcuts/ShortcutIndex.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vexmoor::test {

// Ids differ only in their last byte. uuid(3), for example, prints as
// a0000000-0000-0000-0000-000000000003, which the macro tests type in lower case.
inline UUID uuid(std::uint8_t last) {
    UUID id{};
    id.bytes[0] = 0xA0;
    id.bytes[15] = last;
    return id;
}

// A small catalog with everything the control requests tell apart: two
// commands of one title, a command whose title is not its name, a process
// plug-in command whose plug-in is installed and one whose plug-in is not,
// hidden commands, a family of numbered commands, two plug-ins of one name (one without vendor), a plug-in
// with an alias, macros, a chain, and "Delay" as a command, a plug-in, a
// macro and a chain at once.
struct CLIFixture {
    // Uids are 32 upper-case hex digits. Command 12 names studioEQ's uid in lower case, so the
    // process plug-in command and the installed plug-in are matched without regard to case.
    // oldReverb has no plug-in.
    static constexpr const char* studioEQ = "ABCDEF0123456789ABCDEF0123456789";
    static constexpr const char* reverbA = "11111111111111111111111111111111";
    static constexpr const char* reverbB = "22222222222222222222222222222222";
    static constexpr const char* spaceEcho = "33333333333333333333333333333333";
    static constexpr const char* delay = "44444444444444444444444444444444";
    static constexpr const char* grandPiano = "55555555555555555555555555555555";
    static constexpr const char* oldReverb = "99999999999999999999999999999999";

    // Held through a shared pointer to const so that the finder, the resolver and the index use
    // this one catalog.
    std::shared_ptr<const Catalog> catalog;
    std::vector<UserMacro> macros;
    std::vector<PluginChain> chains;
    Library library;
    // Built from the library as well as the catalog, so it lacks the hidden Secret commands and
    // knows the aliases.
    std::shared_ptr<const SearchIndex> index;
    // Built from all catalog commands, the hidden ones included.
    ShortcutIndex shortcuts;

    CLIFixture() {
        Catalog c;
        // Ids 18 to 20 form the numbered family. Id 17 is placed after them, and commands 3 and 4
        // share the title "Start" in different categories.
        c.commands = {
            Command::make(1, {"Edit", "Undo"}, "Undo", {"Command+Z"}),
            Command::make(2, {"Edit", "Redo"}, "Redo", {"Command+Shift+Z"}),
            Command::make(3, {"Transport", "Start"}, "Start", {"Return"}),
            Command::make(4, {"Project", "Start"}, "Start", {}),
            Command::make(5, {"Edit", "Select All"}, "Select Everything", {"Command+A"}),
            Command::make(6, {"Zoom", "Zoom In Vertically"}, "Zoom In Vertically", {}),
            Command::make(7, {"Zoom", "Zoom In"}, "Zoom In", {"H"}),
            Command::make(8, {"Zoom", "Zoom Out"}, "Zoom Out", {"G"}),
            Command::make(9, {"Zoom", "Zoom Full"}, "Zoom Full", {}),
            Command::make(10, {"Zoom", "Zoom Tracks"}, "Zoom Tracks", {}),
            Command::make(11, {"Zoom", "Zoom Selection"}, "Zoom Selection", {}),
            Command::make(12, {"Process Plug-in", "abcdef0123456789abcdef0123456789"}, "Studio EQ", {}),
            Command::make(13, {"Process Plug-in", oldReverb}, "Old Reverb", {}),
            Command::make(14, {"Audio", "Delay Set"}, "Delay", {}),
            Command::make(15, {"Secret", "Wipe"}, "Wipe", {"Command+Z"}),
            Command::make(16, {"Secret", "Erase"}, "Wipe", {}),
            Command::make(18, {"Project", "Select Track 1"}, "Select Track 1", {}),
            Command::make(19, {"Project", "Select Track 2"}, "Select Track 2", {}),
            Command::make(20, {"Project", "Select Track 3"}, "Select Track 3", {}),
            // The same key again: the first one counts.
            Command::make(17, {"Edit", "Undo"}, "Undo Again", {}),
        };
        // reverbA has an empty vendor, which makes the candidate lines with and without a vendor
        // differ. Grand Piano is the only instrument.
        c.plugins = {
            Plugin::make(studioEQ, "Studio EQ", "Maker", {"Fx", "EQ"}, PluginFormat::vst3),
            Plugin::make(reverbA, "Reverb", "", {"Fx", "Reverb"}, PluginFormat::vst2),
            Plugin::make(reverbB, "Reverb", "Other", {"Fx", "Reverb"}, PluginFormat::vst3),
            Plugin::make(spaceEcho, "Space Echo", "Maker", {"Fx", "Delay"}, PluginFormat::vst3),
            Plugin::make(delay, "Delay", "Maker", {"Fx", "Delay"}, PluginFormat::vst3),
            Plugin::make(grandPiano, "Grand Piano", "Maker", {"Instrument"}, PluginFormat::vst3),
        };
        // The catalog must be moved in before the index and the shortcuts are built, because both
        // read it.
        catalog = std::make_shared<const Catalog>(std::move(c));
        macros = {
            {.id = uuid(1), .name = "Mix Prep"},
            {.id = uuid(2), .name = "Mix Bounce"},
            {.id = uuid(3), .name = "Master"},
            {.id = uuid(4), .name = "Delay"},
        };
        chains = {{.id = uuid(10), .name = "Vocal Chain"}, {.id = uuid(11), .name = "Delay"}};
        // Aliases are keyed by ItemRef: "Tape" names Space Echo and "again" names Edit/Redo.
        library.aliases[ItemRef::plugin(spaceEcho)] = {"Tape"};
        library.aliases[ItemRef::command("Edit", "Redo")] = {"again"};
        // Hiding the Secret category keeps Wipe and Erase out of the index only, so they stay
        // reachable by key binding and by category/name.
        library.hidden = {Library::HiddenEntry::category("Secret")};
        index = std::make_shared<const SearchIndex>(
            SearchIndexFactory::make(*catalog, library, macros, chains, {}, Synonyms::none()));
        shortcuts = ShortcutIndex(catalog->commands);
    }
};

}  // namespace vexmoor::test
