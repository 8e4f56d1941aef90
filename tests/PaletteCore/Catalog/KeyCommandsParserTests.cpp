/*
 * Tests how KeyCommandsParser::parse turns Cubase's "Key Commands.xml" text into a
 * KeyCommandsDocument. That document holds commands (category, name, keys) in file order, macros
 * with their steps, and a count of entries skipped for oversized fields. Small helpers build XML
 * from fragments so that each walk rule can be isolated. Errors come out as CatalogError naming
 * "Key Commands.xml". The real-data tests read fixtures under the directory that
 * VEXMOOR_REQUIRE_REAL_FIXTURES binds.
 */
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"

#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vexmoor {
namespace {

using Keys = std::vector<std::string>;

// Builds an expected entry; keys default to an empty list, which is how a command with no Key
// element comes out.
KeyCommandEntry parsedEntry(std::string category, std::string name, Keys keys = {}) {
    return {.key = {std::move(category), std::move(name)}, .keys = std::move(keys)};
}

// A whole file as Cubase writes it: CR-only line ends, keys both as single
// strings and as a list, a command without keys, two macros.
const std::string cubaseFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r"
    "<KeyCommands>\r"
    "   <list name=\"Categories\" type=\"list\">\r"
    "      <item>\r"
    "         <string name=\"Name\" value=\"Edit\"/>\r"
    "         <list name=\"Commands\" type=\"list\">\r"
    "            <item>\r"
    "               <string name=\"Name\" value=\"Undo\"/>\r"
    "               <string name=\"Key\" value=\"Cmd+Z\"/>\r"
    "            </item>\r"
    "            <item>\r"
    "               <string name=\"Name\" value=\"Open/Close Editor\"/>\r"
    "               <list name=\"Key\" type=\"string\">\r"
    "                  <item value=\"Return\"/>\r"
    "                  <item value=\"Pad +\"/>\r"
    "                  <item value=\"Command+Shift++\"/>\r"
    "               </list>\r"
    "            </item>\r"
    "            <item>\r"
    "               <string name=\"Name\" value=\"Select None\"/>\r"
    "            </item>\r"
    "         </list>\r"
    "      </item>\r"
    "      <item>\r"
    "         <string name=\"Name\" value=\"Transport\"/>\r"
    "         <list name=\"Commands\" type=\"list\">\r"
    "            <item>\r"
    "               <string name=\"Name\" value=\"Start &amp; Stop\"/>\r"
    "               <string name=\"Key\" value=\"\xc2\xa7\"/>\r"
    "            </item>\r"
    "         </list>\r"
    "      </item>\r"
    "   </list>\r"
    "   <list name=\"Macros\" type=\"list\">\r"
    "      <item>\r"
    "         <string name=\"Name\" value=\"Tidy\"/>\r"
    "         <list name=\"Commands\" type=\"list\">\r"
    "            <item>\r"
    "               <string name=\"Category\" value=\"Edit\"/>\r"
    "               <string name=\"Name\" value=\"Select None\"/>\r"
    "            </item>\r"
    "            <item>\r"
    "               <string name=\"Category\" value=\"Edit\"/>\r"
    "               <string name=\"Name\" value=\"Undo\"/>\r"
    "            </item>\r"
    "         </list>\r"
    "      </item>\r"
    "      <item>\r"
    "         <string name=\"Name\" value=\"Empty\"/>\r"
    "         <list name=\"Commands\" type=\"list\"/>\r"
    "      </item>\r"
    "   </list>\r"
    "</KeyCommands>\r";

// This shows that CR-only line ends are accepted and that "&amp;" is unescaped. A Key string and a
// Key list both feed one keys vector in order. A keyless command is kept, and a macro with an
// empty Commands list is kept with no steps.
TEST(KeyCommandsParserTest, ReadsCommandsKeysAndMacrosInFileOrder) {
    const KeyCommandsDocument document = KeyCommandsParser::parse(cubaseFile);
    EXPECT_EQ(document.commands, (std::vector<KeyCommandEntry>{
                                     parsedEntry("Edit", "Undo", {"Cmd+Z"}),
                                     parsedEntry("Edit", "Open/Close Editor", {"Return", "Pad +", "Command+Shift++"}),
                                     parsedEntry("Edit", "Select None"),
                                     parsedEntry("Transport", "Start & Stop", {"\u00a7"}),
                                 }));
    EXPECT_EQ(document.macros, (std::vector<CubaseMacro>{
                                   {.name = "Tidy", .steps = {{"Edit", "Select None"}, {"Edit", "Undo"}}},
                                   {.name = "Empty", .steps = {}},
                               }));
}

// Wraps category items (and macro items) in the file's outer shape.
std::string categories(const std::string& items) {
    // The list sits directly under the root, which is the only depth the parser reads. Values are
    // pasted in without escaping, so test text must avoid quotes and ampersands.
    return "<KeyCommands><list name=\"Categories\">" + items + "</list></KeyCommands>";
}
std::string macros(const std::string& items) {
    return "<KeyCommands><list name=\"Macros\">" + items + "</list></KeyCommands>";
}
std::string command(const std::string& body) { return "<item>" + body + "</item>"; }
// Also used for macro items, since a macro has the same shape: a Name string and a Commands list.
std::string category(const std::string& name, const std::string& commands) {
    return "<item><string name=\"Name\" value=\"" + name + "\"/><list name=\"Commands\">" + commands + "</list></item>";
}
std::string string(const std::string& name, const std::string& value) {
    return "<string name=\"" + name + "\" value=\"" + value + "\"/>";
}

TEST(KeyCommandsParserTest, WalkRules) {
    struct Case {
        const char* name;
        std::string xml;
        KeyCommandsDocument expected;
    };
    // The cases show these rules. The root must be KeyCommands, but only lists named "Categories"
    // or "Macros" are read, and only with that exact case. A missing or empty name drops the item.
    // The last Name wins even after the Commands list, as "Late" shows, so names are applied when
    // the item closes. Empty key values and value-less items are dropped. Macro steps need a
    // Category and ignore keys.
    const std::vector<Case> cases = {
        {"a right root with other content is an empty document",
         "<KeyCommands><list name=\"Other\">" + category("Edit", command(string("Name", "Undo"))) +
             "</list><foo/></KeyCommands>",
         {}},
        {"a category without a name, or with an empty one, gives nothing",
         categories("<item><list name=\"Commands\">" + command(string("Name", "Undo")) + "</list></item>" +
                    category("", command(string("Name", "Redo")))),
         {}},
        {"empty keys are dropped; a Key string then a Key list keep document order",
         categories(category("Edit", command(string("Name", "Undo") + string("Key", "") + string("Key", "A") +
                                             "<list name=\"Key\"><item value=\"B\"/><item value=\"\"/>"
                                             "<item/><item value=\"C\"/></list>"))),
         {.commands = {parsedEntry("Edit", "Undo", {"A", "B", "C"})}}},
        {"duplicates stay, in one category and across two",
         categories(category("Edit", command(string("Name", "Undo")) + command(string("Name", "Undo"))) +
                    category("Other", command(string("Name", "Undo")))),
         {.commands = {parsedEntry("Edit", "Undo"), parsedEntry("Edit", "Undo"), parsedEntry("Other", "Undo")}}},
        {"a later Name replaces an earlier one; names may follow keys and lists",
         categories("<item><list name=\"Commands\">" +
                    command(string("Key", "K") + string("Name", "First") + string("Name", "Second")) + "</list>" +
                    string("Name", "Late") + "</item>"),
         {.commands = {parsedEntry("Late", "Second", {"K"})}}},
        {"a command without a name is dropped, its neighbours stay",
         categories(category(
             "Edit", command(string("Key", "K")) + command(string("Name", "")) + command(string("Name", "Undo")))),
         {.commands = {parsedEntry("Edit", "Undo")}}},
        {"a Category string inside a command is ignored",
         categories(category("Edit", command(string("Name", "Undo") + string("Category", "Other")))),
         {.commands = {parsedEntry("Edit", "Undo")}}},
        {"a step without a category is dropped; Key strings in macros are ignored",
         macros(category("M", command(string("Name", "Undo")) +
                                  command(string("Category", "Edit") + string("Name", "Redo") + string("Key", "K")) +
                                  command(string("Category", "") + string("Name", "Cut")))),
         {.macros = {{.name = "M", .steps = {{"Edit", "Redo"}}}}}},
        {"a Key list in a macro step is ignored",
         macros(category("M", command(string("Category", "Edit") + string("Name", "Undo") +
                                      "<list name=\"Key\"><item value=\"K\"/></list>"))),
         {.macros = {{.name = "M", .steps = {{"Edit", "Undo"}}}}}},
        {"a macro without a name is dropped",
         macros("<item><list name=\"Commands\">" + command(string("Category", "Edit") + string("Name", "Undo")) +
                "</list></item>"),
         {}},
        {"lists one level too deep are not read",
         "<KeyCommands><x>" + categories(category("Edit", command(string("Name", "Undo")))) + "</x></KeyCommands>",
         {}},
        {"a Commands list named in another case is not read",
         categories("<item>" + string("Name", "Edit") + "<list name=\"commands\">" + command(string("Name", "Undo")) +
                    "</list></item>"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole documents, including skippedEntries, which stays zero in every case here.
        EXPECT_EQ(KeyCommandsParser::parse(c.xml), c.expected);
    }
}

// A name or key past the bound never gets in: its entry is left out and
// counted, the rest of the file stays.
TEST(KeyCommandsParserTest, EntriesWithAFieldPastTheBoundAreSkippedAndCounted) {
    // The bound counts bytes: a field of exactly maxFieldBytes is taken, and one byte more is
    // rejected.
    const std::string longest(CubaseFiles::maxFieldBytes, 'n');
    const std::string tooLong(CubaseFiles::maxFieldBytes + 1, 'n');
    const auto undo = command(string("Name", "Undo"));
    const auto step = [](const std::string& category, const std::string& name) {
        return command(string("Category", category) + string("Name", name));
    };
    struct Case {
        const char* name;
        std::string xml;
        KeyCommandsDocument expected;
    };
    // Skips are counted per dropped entry. A category with an oversized name loses both of its
    // commands, so the count is 2. An oversized macro name counts the macro once. An oversized
    // step drops only that step.
    const std::vector<Case> cases = {
        {"a name of the bound's length is taken",
         categories(category("Edit", command(string("Name", longest) + string("Key", longest)))),
         {.commands = {parsedEntry("Edit", longest, {longest})}}},
        {"a command's name",
         categories(category("Edit", command(string("Name", tooLong)) + undo)),
         {.commands = {parsedEntry("Edit", "Undo")}, .skippedEntries = 1}},
        {"a key, as a string or in a list",
         categories(category("Edit", command(string("Name", "Cut") + string("Key", tooLong)) +
                                         command(string("Name", "Copy") + "<list name=\"Key\"><item value=\"" +
                                                 tooLong + "\"/></list>") +
                                         undo)),
         {.commands = {parsedEntry("Edit", "Undo")}, .skippedEntries = 2}},
        {"a category's name takes its commands with it",
         categories(category(tooLong, undo + command(string("Name", "Redo"))) + category("Edit", undo)),
         {.commands = {parsedEntry("Edit", "Undo")}, .skippedEntries = 2}},
        {"a macro's name",
         macros(category(tooLong, step("Edit", "Undo")) + category("Tidy", step("Edit", "Undo"))),
         {.macros = {{.name = "Tidy", .steps = {{"Edit", "Undo"}}}}, .skippedEntries = 1}},
        {"a step's category or name; the macro keeps its other steps",
         macros(category("Tidy", step(tooLong, "Undo") + step("Edit", tooLong) + step("Edit", "Redo"))),
         {.macros = {{.name = "Tidy", .steps = {{"Edit", "Redo"}}}}, .skippedEntries = 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyCommandsParser::parse(c.xml), c.expected);
    }
}

TEST(KeyCommandsParserTest, XMLErrorsNameTheFile) {
    const std::vector<std::pair<std::string, CatalogError>> cases = {
        {"<KeyCommandsPreset><list name=\"Categories\"/></KeyCommandsPreset>",
         CatalogError::unexpectedRoot("Key Commands.xml", "KeyCommandsPreset", "KeyCommands")},
        {"<keycommands/>", CatalogError::unexpectedRoot("Key Commands.xml", "keycommands", "KeyCommands")},
        {cubaseFile.substr(0, cubaseFile.find("value=\"Undo\"")),
         CatalogError::malformedXML("Key Commands.xml", 8, "unclosed token")},
    };
    for (const auto& [xml, expected] : cases) {
        // The description doubles as the trace label, because the cases carry no separate name.
        SCOPED_TRACE(expected.description());
        try {
            KeyCommandsParser::parse(xml);
            // Reached only when parse returned without throwing.
            ADD_FAILURE() << "parsed";
        } catch (const CatalogError& e) {
            EXPECT_EQ(e.description(), expected.description());
        }
    }
}

TEST(CubaseMacroTest, KeyAndJSONForm) {
    const CubaseMacro macro{.name = "Tidy", .steps = {{"Edit", "Undo"}}};
    // A macro's command key uses the fixed category "Macro" with the macro's own name.
    EXPECT_EQ(macro.commandKey(), (CommandKey{"Macro", "Tidy"}));
    const Json json = toJSON(macro);
    // Pins the exact JSON text, including key order and steps written as category/name objects.
    EXPECT_EQ(writeJSONText(json), R"({"name":"Tidy","steps":[{"category":"Edit","name":"Undo"}]})");
    EXPECT_EQ(fromJSON<CubaseMacro>(json), macro);
    for (const char* key : {"name", "steps"}) {
        SCOPED_TRACE(key);
        // Works on a copy, so each iteration removes just one key from the intact encoding.
        Json partial = json;
        partial.erase(key);
        // Both keys are required: decoding without either one throws DecodingError.
        EXPECT_THROW(fromJSON<CubaseMacro>(partial), DecodingError);
    }
    // A round-tripped macro must hash like the original, as equal values must.
    EXPECT_EQ(std::hash<CubaseMacro>{}(macro), std::hash<CubaseMacro>{}(fromJSON<CubaseMacro>(json)));
}

// Files written by Cubase itself.
TEST(RealDataKeyCommands, ReadsCubaseFiles) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    struct Case {
        const char* file;
        std::size_t categories, commands, macros;
    };
    // The two Cubase 14 saves are expected to give identical counts.
    for (const Case& c : {Case{"Cubase 14/Key Commands.xml", 68, 2058, 22},
                          Case{"Cubase 14 earlier save/Key Commands.xml", 68, 2058, 22},
                          Case{"Cubase 12/Key Commands.xml", 56, 1434, 6}}) {
        SCOPED_TRACE(c.file);
        const auto document = KeyCommandsParser::parse(test::readFile(dir / "cubase" / c.file));
        // Categories are counted from the commands they hold, so a category with no commands adds
        // nothing to this count.
        std::set<std::string> names;
        for (const auto& e : document.commands) names.insert(e.key.category);
        EXPECT_EQ(names.size(), c.categories);
        EXPECT_EQ(document.commands.size(), c.commands);
        EXPECT_EQ(document.macros.size(), c.macros);
    }

    const auto cubase14 = KeyCommandsParser::parse(test::readFile(dir / "cubase/Cubase 14/Key Commands.xml"));
    // Returns the keys of the first entry with the given key. On a miss it records a failure and
    // returns an empty list, so the comparison that follows fails too.
    auto find = [&](const CommandKey& key) {
        for (const auto& e : cubase14.commands)
            if (e.key == key) return e.keys;
        ADD_FAILURE() << key.qualified() << " missing";
        return Keys{};
    };
    // Keys come back in file order, not sorted.
    EXPECT_EQ(find({"Edit", "Open/Close Editor"}), (Keys{"Return", "Esc", "Y"}));
    // Macros keep file order, so front() is the first macro in the file.
    EXPECT_EQ(cubase14.macros.front().name, "Zoom Into Midi Notes");
    EXPECT_EQ(
        cubase14.macros.front().steps,
        (std::vector<CommandKey>{{"Edit", "Select All"}, {"Zoom", "Zoom to Selection"}, {"Edit", "Select None"}}));
}

// A preset export has the root KeyCommandsPreset and is rejected. The error names "Key
// Commands.xml" whatever file was actually read.
TEST(RealDataKeyCommands, APresetExportIsNotAKeyCommandsFile) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    try {
        KeyCommandsParser::parse(test::readFile(dir / "cubase/presets/French-Azerty-Shortcuts.xml"));
        ADD_FAILURE() << "parsed";
    } catch (const CatalogError& e) {
        EXPECT_EQ(e.description(),
                  CatalogError::unexpectedRoot("Key Commands.xml", "KeyCommandsPreset", "KeyCommands").description());
    }
}

}  // namespace
}  // namespace vexmoor
