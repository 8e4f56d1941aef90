/*
 * Tests PluginCacheParser's readers for Cubase's plug-in cache files. "Module Cache.xml" yields
 * PluginClassRecords, "VstPlugInfoV4.xml" yields a PluginNameTable, and "PluginManager.xml" yields
 * PluginCollections. A shared test drives seven parsers through the same root and malformed-XML
 * errors, and further tests cover the PluginClassRecord helpers. Builders wrap XML fragments in
 * each file's outer shape. UIDs are expected upper-cased in every result.
 */
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace vexmoor {
namespace {

using Strings = std::vector<std::string>;

// A "Module Cache.xml" around the given entries.
std::string moduleCache(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ModuleManager>\n <list name=\"Entries\" type=\"obj\">\n" +
           entries + " </list>\n</ModuleManager>\n";
}

// One module entry from (key, value) pairs.
std::string moduleEntry(const std::vector<std::pair<std::string, std::string>>& values) {
    // Each pair becomes a string element inside the entry's "Values" member. Keys and values are
    // not escaped.
    std::string xml = "  <item>\n   <member name=\"Values\">\n";
    for (const auto& [key, value] : values)
        xml += "    <string name=\"" + key + "\" value=\"" + value + "\" wide=\"true\"/>\n";
    return xml + "   </member>\n  </item>\n";
}

// Classes are grouped by the index in "Class <index> - <field>" keys. "Class 2" sorts before
// "Class 10" numerically. A class's own Vendor and Version win over the entry's Vendor and
// BundleVersion. SubCategories are split on bars and trimmed.
TEST(ModuleCacheParserTest, ReadsTheClassesOfEachEntryInIndexOrder) {
    const std::string xml = moduleCache(moduleEntry({{"Vendor", "Acme"},
                                                     {"BundleVersion", "1.2"},
                                                     {"Class 10 - CID", "aa10"},
                                                     {"Class 10 - Name", "Ten"},
                                                     {"Class 10 - Category", "Audio Module Class"},
                                                     {"Class 10 - SubCategories", "Fx| Delay ||Stereo"},
                                                     {"Class 2 - CID", "AA02"},
                                                     {"Class 2 - Name", "Two"},
                                                     {"Class 2 - Vendor", "Other"},
                                                     {"Class 2 - Version", "2.0"},
                                                     {"Class x - CID", "AAXX"},
                                                     {"Class x - Vendor", ""},
                                                     {"Class x - Version", ""}}) +
                                        moduleEntry({{"Class 0 - CID", "BB00"}, {"Class 0 - Name", "Zero"}}));

    const auto records = PluginCacheParser::parseModuleCache(xml);
    const std::vector<PluginClassRecord> expected = {
        {.uid = "AA02", .name = "Two", .vendor = "Other", .version = "2.0"},
        {.uid = "AA10",
         .name = "Ten",
         .vendor = "Acme",
         .subCategories = {"Fx", "Delay", "Stereo"},
         .classCategory = "Audio Module Class",
         .version = "1.2"},
        // An empty vendor falls back to the module's; an empty version stays.
        {.uid = "AAXX", .vendor = "Acme", .version = ""},
        // Neither vendor nor version in the entry: empty and absent.
        {.uid = "BB00", .name = "Zero"},
    };
    EXPECT_EQ(records, expected);
}

// Indices that parse as integers come first, ordered by value: -3, 1, then the three forms of 2,
// then 10. Equal values such as "+2", "02" and "2" are ordered by text. The 20-digit index
// overflows, so it sorts as text with "b" and "x", byte-wise. UIDs come back upper-cased, so
// "id-3" becomes "ID-3".
TEST(ModuleCacheParserTest, OrdersIndicesNumbersFirstThenByText) {
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string index : {"x", "10", "-3", "+2", "02", "2", "99999999999999999999", "b", "1"})
        values.emplace_back("Class " + index + " - CID", "id" + index);
    const auto records = PluginCacheParser::parseModuleCache(moduleCache(moduleEntry(values)));
    Strings uids;
    for (const auto& r : records) uids.push_back(r.uid);
    // Equal values by text; overflow is no number.
    EXPECT_EQ(uids, (Strings{"ID-3", "ID1", "ID+2", "ID02", "ID2", "ID10", "ID99999999999999999999", "IDB", "IDX"}));
}

// Only a class with a non-empty CID yields a record. A key needs "Class", a space, an index and "
// - " before the field; "Class - CID", "Classic - CID" and "Class 3" give nothing. Elements
// missing name or value are ignored, as is any member other than "Values". A repeated key keeps
// the later value, hence "SECOND". The Name string without a value leaves the name absent.
TEST(ModuleCacheParserTest, SkipsIncompleteClassesAndOddKeys) {
    const std::string xml = moduleCache(
        // A name without a CID, an empty CID, keys that give no index.
        moduleEntry({{"Class 0 - Name", "Lonely"},
                     {"Class 1 - CID", ""},
                     {"Class - CID", "dash"},
                     {"Classic - CID", "nope"},
                     {"Class 3", "no separator"}}) +
        // No class keys at all.
        moduleEntry({{"Vendor", "Acme"}}) +
        // Attributes missing, an element beside the values, a repeated key.
        "  <item>\n   <member name=\"Values\">\n    <string name=\"Class 0 - Name\"/>\n"
        "    <string value=\"X\"/>\n    <string name=\"Class 0 - CID\" value=\"first\"/>\n"
        "    <string name=\"Class 0 - CID\" value=\"second\"/>\n   </member>\n"
        "   <member name=\"Other\">\n    <string name=\"Class 9 - CID\" value=\"other\"/>\n   </member>\n"
        "  </item>\n");
    const auto records = PluginCacheParser::parseModuleCache(xml);
    // ASSERT stops the test here, so the index access below never reads past an empty result.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], (PluginClassRecord{.uid = "SECOND"}));
}

TEST(ModuleCacheParserTest, EntriesAreNotDeduplicatedAndDoNotShareValues) {
    // The second entry has no Vendor of its own, so it would read "Acme" only if values leaked
    // between entries. It also repeats the first entry's uid once upper-cased.
    const std::string xml =
        moduleCache(moduleEntry({{"Vendor", "Acme"}, {"Class 0 - CID", "A"}}) + moduleEntry({{"Class 0 - CID", "a"}}));
    const auto records = PluginCacheParser::parseModuleCache(xml);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].vendor, "Acme");
    EXPECT_EQ(records[1].uid, "A");
    EXPECT_EQ(records[1].vendor, "");
}

// A "VstPlugInfoV4.xml" around the given objects.
std::string plugInfo(const std::string& objects) {
    return "<VstPlugInfo>\n <list name=\"Plugins\" type=\"obj\">\n" + objects + " </list>\n</VstPlugInfo>\n";
}

// Each object holds a uid string and a name string; cls lets a test vary the object's class
// attribute.
std::string plugInfoObject(const std::string& uid, const std::string& name, const std::string& cls = "VstPlugInfo") {
    return "  <obj class=\"" + cls + "\" ID=\"1\">\n   <string name=\"uid\" value=\"" + uid +
           "\"/>\n   <string name=\"name\" value=\"" + name + "\"/>\n  </obj>\n";
}

// UIDs are upper-cased, non-ASCII letters included, before lookup, and the first name stored for a
// UID wins. An empty uid or empty name stores nothing. Objects are read whatever their class, and
// a string without a value counts as absent.
TEST(PlugInfoV4ParserTest, MapsUpperCaseUidsToTheFirstName) {
    const auto names =
        PluginCacheParser::parsePlugInfoV4(plugInfo(plugInfoObject("abc1", "First") + plugInfoObject("ABC1", "Second") +
                                                    plugInfoObject("d\xc3\xa9"
                                                                   "f",
                                                                   "Accent") +
                                                    plugInfoObject("", "No uid") + plugInfoObject("E1", "") +
                                                    // Entries of another class are read too; a missing value is absent.
                                                    plugInfoObject("F1", "Other class", "Something") +
                                                    "  <obj class=\"VstPlugInfo\">\n   <string name=\"uid\"/>\n   "
                                                    "<string name=\"name\" value=\"N\"/>\n  </obj>\n"));
    EXPECT_EQ(names, (PluginNameTable{{"ABC1", "First"},
                                      {"D\xc3\x89"
                                       "F",
                                       "Accent"},
                                      {"F1", "Other class"}}));
}

TEST(PlugInfoV4ParserTest, AnIncompleteEntryKeepsItsValuesForTheNext) {
    // Without a VstPlugInfo start between them, the uid of an entry that
    // stored nothing is still there at the next entry's end.
    const auto names = PluginCacheParser::parsePlugInfoV4(
        plugInfo("  <obj class=\"VstPlugInfo\"><string name=\"uid\" value=\"K1\"/></obj>\n"
                 "  <obj class=\"Other\"><string name=\"name\" value=\"Late\"/></obj>\n"));
    // K1 had no name, so it stayed pending until the next object supplied "Late".
    EXPECT_EQ(names, (PluginNameTable{{"K1", "Late"}}));
}

// A "PluginManager.xml" around the given collections.
std::string pluginManager(const std::string& collections) {
    return "<PluginManager>\r\n\t<PluginCollections>\r\n" + collections + "\t</PluginCollections>\r\n</PluginManager>";
}

// CIDs are upper-cased, duplicates kept, and empty or missing CIDs dropped. A collection whose
// name attribute is empty is kept with an empty name. One with no name attribute at all, the DD04
// case, is left out. A self-closing collection yields an empty uid list.
TEST(PluginManagerParserTest, ReadsCollectionsWithPluginsDirectlyInside) {
    const auto collections = PluginCacheParser::parsePluginManager(pluginManager(
        "\t\t<PluginCollection name=\"Mix\" type=\"FX\">\r\n"
        "\t\t\t<plugin name=\"One\" cid=\"aa01\"/>\r\n\t\t\t<plugin name=\"Two\" cid=\"BB02\"/>\r\n"
        "\t\t\t<plugin name=\"One again\" cid=\"AA01\"/>\r\n\t\t\t<plugin name=\"No cid\" cid=\"\"/>\r\n"
        "\t\t\t<plugin name=\"Missing\"/>\r\n"
        "\t\t</PluginCollection>\r\n"
        "\t\t<PluginCollection name=\"\">\r\n\t\t\t<plugin cid=\"cc03\"/>\r\n\t\t</PluginCollection>\r\n"
        "\t\t<PluginCollection type=\"FX\">\r\n\t\t\t<plugin cid=\"DD04\"/>\r\n\t\t</PluginCollection>\r\n"
        "\t\t<PluginCollection name=\"Nothing yet\" type=\"Instrument\"/>\r\n"));
    EXPECT_EQ(collections, (std::vector<PluginCollection>{
                               {.name = "Mix", .type = "FX", .uids = {"AA01", "BB02", "AA01"}},
                               {.name = "", .type = "", .uids = {"CC03"}},
                               {.name = "Nothing yet", .type = "Instrument", .uids = {}},
                           }));
}

// Cubase 14 groups a collection's plug-ins in folders, nested at will.
TEST(PluginManagerParserTest, ReadsPluginsInsideFolders) {
    const auto collections = PluginCacheParser::parsePluginManager(
        pluginManager("\t\t<PluginCollection name=\"Paradise Effects\" type=\"FX\">\r\n"
                      "\t\t\t<plugin cid=\"0A\"/>\r\n"
                      "\t\t\t<folder name=\"Reverb\">\r\n\t\t\t\t<plugin name=\"Lair\" cid=\"1a\"/>\r\n"
                      "\t\t\t\t<folder name=\"Plates\">\r\n\t\t\t\t\t<plugin cid=\"2B\"/>\r\n\t\t\t\t</folder>\r\n"
                      "\t\t\t</folder>\r\n"
                      "\t\t\t<folder name=\"EQ\">\r\n\t\t\t\t<plugin cid=\"1A\"/>\r\n\t\t\t\t<plugin cid=\"\"/>\r\n"
                      "\t\t\t</folder>\r\n"
                      "\t\t</PluginCollection>\r\n"
                      // Plug-ins outside any collection belong to none.
                      "\t\t<folder name=\"Loose\">\r\n\t\t\t<plugin cid=\"FF\"/>\r\n\t\t</folder>\r\n"));
    // Folders are walked depth-first in document order: 0A, then 1A from Reverb, 2B from the
    // nested Plates, and 1A from EQ. Duplicates across folders stay.
    EXPECT_EQ(collections, (std::vector<PluginCollection>{
                               {.name = "Paradise Effects", .type = "FX", .uids = {"0A", "1A", "2B", "1A"}},
                           }));
}

TEST(PluginManagerParserTest, CollectionsOutsideTheListAreNotRead) {
    // A collection is read only as a direct child of PluginCollections, which itself must sit
    // directly under the root.
    const auto collections = PluginCacheParser::parsePluginManager(
        "<PluginManager><Other><PluginCollection name=\"X\"><plugin cid=\"A\"/></PluginCollection></Other>"
        "<PluginCollections><Group><PluginCollection name=\"Deep\"><plugin cid=\"B\"/></PluginCollection></Group>"
        "</PluginCollections></PluginManager>");
    EXPECT_TRUE(collections.empty());
}

// Runs the same three failures through every parser. A wrong root gives unexpectedRoot naming the
// parser's file and expected root. A mismatched end tag gives malformedXML at its line. Empty
// input gives malformedXML with the file name.
TEST(PluginCacheParserTest, XMLErrorsNameTheFile) {
    struct Case {
        const char* name;
        // Each lambda drops the parser's result, so parsers with different return types fit one
        // table.
        std::function<void(std::string_view)> parse;
        const char* source;
        const char* root;
    };
    const Case cases[] = {
        {"module cache", [](auto d) { PluginCacheParser::parseModuleCache(d); }, "Module Cache.xml", "ModuleManager"},
        {"plug info", [](auto d) { PluginCacheParser::parsePlugInfoV4(d); }, "VstPlugInfoV4.xml", "VstPlugInfo"},
        {"plug-in manager", [](auto d) { PluginCacheParser::parsePluginManager(d); }, "PluginManager.xml",
         "PluginManager"},
        {"VST2 infos", [](auto d) { PluginCacheParser::parseVST2Infos(d); }, "Vst2xPlugin Infos.xml", "Vst2xPlugins"},
        {"VST2 blacklist", [](auto d) { PluginCacheParser::parseVST2Blacklist(d); }, "Vst2xPlugin Blacklist.xml",
         "Vst2xBlacklist"},
        {"VST3 cache", [](auto d) { PluginCacheParser::parseVST3Cache(d); }, "vst3plugins.xml", "plugins"},
        {"VST3 block list", [](auto d) { PluginCacheParser::parseVST3Blocklist(d); }, "vst3blocklist.xml", "plugins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.parse("<Wrong><x/></Wrong>");
            ADD_FAILURE() << "parsed a wrong root";
        } catch (const CatalogError& e) {
            EXPECT_EQ(e, CatalogError::unexpectedRoot(c.source, "Wrong", c.root));
        }
        try {
            c.parse(std::string("<") + c.root + ">\n<a>\n</b>");
            ADD_FAILURE() << "parsed a malformed file";
        } catch (const CatalogError& e) {
            // A failed ASSERT leaves the whole test, so the as<> accesses below run only after the
            // kind has matched.
            ASSERT_EQ(e.kind(), CatalogError::Kind::malformedXML);
            EXPECT_EQ(e.as<CatalogError::MalformedXML>()->source, c.source);
            EXPECT_EQ(e.as<CatalogError::MalformedXML>()->line, 3);
        }
        try {
            c.parse("");
            ADD_FAILURE() << "parsed an empty file";
        } catch (const CatalogError& e) {
            ASSERT_EQ(e.kind(), CatalogError::Kind::malformedXML);
            EXPECT_EQ(e.as<CatalogError::MalformedXML>()->source, c.source);
        }
    }
}

// The pieces are split on '|' and trimmed of tabs, blanks and the case's non-ASCII spaces, but not
// of line breaks. Empty pieces are dropped and duplicates kept. An absent text and an empty text
// both give no pieces.
TEST(PluginClassRecordTest, SplitsSubCategories) {
    struct Case {
        const char* name;
        std::optional<std::string_view> text;
        Strings expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, {}},
        {"empty", "", {}},
        {"only bars and blanks", "| |", {}},
        {"trimmed pieces", "Fx| Delay ||Stereo", {"Fx", "Delay", "Stereo"}},
        {"tabs and no-break spaces",
         "\tFx\xc2\xa0|\xe2\x80\x83"
         "EQ",
         {"Fx", "EQ"}},
        {"line breaks stay", "Fx\n|\nEQ", {"Fx\n", "\nEQ"}},
        {"duplicates stay", "Fx|Fx", {"Fx", "Fx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PluginClassRecord::splitSubCategories(c.text), c.expected);
    }
}

// make upper-cases the uid and every compat UID, non-ASCII letters included, and keeps all other
// fields as given.
TEST(PluginClassRecordTest, MakeUpperCasesUidsOnly) {
    const auto record = PluginClassRecord::make("ab\xc3\x9f", "name", "vendor", {"fx"}, "cat", "v", PluginFormat::vst2,
                                                "/p", {"cd", "e\xc3\xa9"});
    EXPECT_EQ(record, (PluginClassRecord{.uid = "ABSS",
                                         .name = "name",
                                         .vendor = "vendor",
                                         .subCategories = {"fx"},
                                         .classCategory = "cat",
                                         .version = "v",
                                         .format = PluginFormat::vst2,
                                         .path = "/p",
                                         .compatUIDs = {"CD", "E\xc3\x89"}}));
}

// True only for the single sub-category "Channel Strip" with that exact case and spacing. Adding
// any other sub-category, or having none, gives false.
TEST(PluginClassRecordTest, ChannelStripModules) {
    struct Case {
        const char* name;
        Strings subCategories;
        bool expected;
    };
    const Case cases[] = {
        {"channel strip", {"Channel Strip"}, true},
        {"channel strip that is also an effect", {"Fx", "Channel Strip"}, false},
        {"no space after Channel", {"ChannelStrip"}, false},
        {"other letter case", {"channel Strip"}, false},
        {"a combining mark on the space",
         {"Channel \xcc\x81"
          "EQ"},
         false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((PluginClassRecord{.subCategories = c.subCategories}.isChannelStripModule()), c.expected);
    }
}

// Uses a fixture saved by Cubase 14. The counts pin both collections, and the first uid shows the
// 32-character upper-case form.
TEST(RealDataPluginManager, ReadsTheCollectionsOfCubase14) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto collections =
        PluginCacheParser::parsePluginManager(test::readFile(dir / "cubase/Cubase 14/PluginManager.xml"));
    ASSERT_EQ(collections.size(), 2u);
    EXPECT_EQ(collections[0].name, "Paradise Effects");
    EXPECT_EQ(collections[0].type, "FX");
    EXPECT_EQ(collections[0].uids.size(), 232u);
    EXPECT_EQ(collections[0].uids.front(), "ABCDEF019182FAEB4162726E4C616972");
    EXPECT_EQ(collections[1].name, "Paradise Instruments");
    EXPECT_EQ(collections[1].type, "Instrument");
    EXPECT_EQ(collections[1].uids.size(), 22u);
}

}  // namespace
}  // namespace vexmoor
