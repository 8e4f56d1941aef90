/*
 * Tests ItemDirectory, which answers exists, title, subtitle and symbol for references to
 * commands, plug-ins, chains, macros, slot actions and app actions. It answers from a catalog plus
 * the user's macros and chains. One fixture feeds a table of cases that covers each kind of
 * reference, both found and gone. The fixture holds duplicate commands and macros, and plug-ins
 * whose ids and categories differ in letter case. A second table pins the slot-action titles: slot
 * 0 is named as the instrument and every other slot gets its number.
 */
#include "Vexmoor/Settings/ItemDirectory.hpp"

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

// Fixed ids let the cases name a chain and a macro that exist, and one id that matches neither.
const UUID directoryChainId = *UUID::parse("11111111-1111-4111-8111-111111111111");
const UUID directoryMacroId = *UUID::parse("22222222-2222-4222-8222-222222222222");
const UUID directoryGoneId = *UUID::parse("33333333-3333-4333-8333-333333333333");

// Two commands share the Edit/Undo key and two macros share one id, so the cases can check that
// the first entry wins. Plug-in ids and categories are in mixed case, so the lookups "KIT1" and
// "EQ1" show that matching ignores case.
ItemDirectory directoryFixture() {
    Catalog catalog;
    catalog.commands = {Command::make(1, {"Edit", "Undo"}, "Undo last edit", {}),
                        Command::make(2, {"Edit", "Undo"}, "A later duplicate", {})};
    catalog.plugins = {Plugin::make("abc1", "Retrologue", "Steinberg", {"Instrument", "Synth"}, PluginFormat::vst3),
                       Plugin::make("kit1", "Drums", "", {"INSTRUMENT"}, PluginFormat::vst2),
                       Plugin::make("eq1", "Frequency", "Steinberg", {"Fx", "EQ"}, PluginFormat::vst3)};
    const std::vector<UserMacro> macros = {UserMacro{.id = directoryMacroId, .name = "Bounce"},
                                           UserMacro{.id = directoryMacroId, .name = "Shadowed"}};
    const std::vector<PluginChain> chains = {PluginChain{.id = directoryChainId, .name = "Vocal chain"}};
    return ItemDirectory(catalog, macros, chains);
}

// A gone reference still gets a title and a symbol. A gone command keeps its name and category, a
// gone plug-in shows its id with no subtitle, and a gone chain or macro shows a fixed "Deleted"
// title.
TEST(ItemDirectoryTest, AnswersEveryKindOfReferenceFoundOrGone) {
    struct Case {
        const char* name;
        ItemRef ref;
        bool exists;
        std::string title;
        // nullopt only for a plug-in missing from the catalog. A found plug-in reads "vendor ·
        // format", or just the format when the vendor is empty, as for Drums giving "VST2".
        std::optional<std::string> subtitle;
        // A command's symbol follows its category even when the command is gone, for example
        // Process Plug-in gives waveform. A plug-in gets pianokeys when any category reads
        // Instrument in any case, and slider.vertical.3 otherwise, including when it is gone.
        std::string symbol;
    } cases[] = {
        {"command, first of duplicates", ItemRef::command("Edit", "Undo"), true, "Undo last edit", "Edit", "command"},
        {"command gone keeps its category's symbol", ItemRef::command("Macro", "Old macro"), false, "Old macro",
         "Macro", "list.bullet.rectangle"},
        {"logical preset", ItemRef::command("Process Logical Preset", "Halve"), false, "Halve",
         "Process Logical Preset", "slider.horizontal.3"},
        {"project logical preset", ItemRef::command("Process Project Logical Editor", "Tidy"), false, "Tidy",
         "Process Project Logical Editor", "slider.horizontal.3"},
        {"process plug-in", ItemRef::command("Process Plug-in", "Normalize"), false, "Normalize", "Process Plug-in",
         "waveform"},
        {"plug-in in lower case", ItemRef::plugin("abc1"), true, "Retrologue", "Steinberg \u00B7 VST3", "pianokeys"},
        {"instrument in capitals, no vendor", ItemRef::plugin("KIT1"), true, "Drums", "VST2", "pianokeys"},
        {"effect", ItemRef::plugin("EQ1"), true, "Frequency", "Steinberg \u00B7 VST3", "slider.vertical.3"},
        {"plug-in gone", ItemRef::plugin("gone-9"), false, "gone-9", std::nullopt, "slider.vertical.3"},
        {"chain", ItemRef::chain(directoryChainId), true, "Vocal chain", "Chain", "link"},
        {"chain gone", ItemRef::chain(directoryGoneId), false, "Deleted chain", "Chain", "link"},
        {"macro, first of duplicates", ItemRef::macro(directoryMacroId), true, "Bounce", "Macro", "list.number"},
        {"macro gone", ItemRef::macro(directoryGoneId), false, "Deleted macro", "Macro", "list.number"},
        {"slot", ItemRef::slot(SlotAction::clear, 3), true, "Clear slot 3", "Slot action", "rectangle.stack"},
        {"app", ItemRef::app(AppAction::openSettings), true, SearchIndexFactory::title(AppAction::openSettings),
         "Vexmoor", "gearshape"},
    };
    // Built once and shared, since every case only queries it.
    const ItemDirectory directory = directoryFixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(directory.exists(c.ref), c.exists);
        EXPECT_EQ(directory.title(c.ref), c.title);
        EXPECT_EQ(directory.subtitle(c.ref), c.subtitle);
        EXPECT_EQ(directory.symbol(c.ref), c.symbol);
    }
}

// Slot 0 is the instrument, so each action words it by name instead of by number. For example
// clear at 0 reads "Remove the instrument", but at 3 it reads "Clear slot 3". The static overload
// is checked without a directory.
TEST(ItemDirectoryTest, SlotTitlesNameTheInstrumentSlotAndNumberTheOthers) {
    struct Case {
        SlotAction action;
        std::int64_t slot;
        const char* title;
    } cases[] = {
        {SlotAction::toggleBypass, 0, "Bypass on/off: instrument"},
        {SlotAction::toggleBypass, 1, "Bypass on/off: slot 1"},
        {SlotAction::toggleOn, 0, "Activate on/off: instrument"},
        {SlotAction::toggleOn, 16, "Activate on/off: slot 16"},
        {SlotAction::toggleEditor, 0, "Open/close editor: instrument"},
        {SlotAction::toggleEditor, 127, "Open/close editor: slot 127"},
        {SlotAction::clear, 0, "Remove the instrument"},
        {SlotAction::clear, 3, "Clear slot 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemDirectory::title(c.action, c.slot), c.title);
}

}  // namespace
}  // namespace vexmoor
