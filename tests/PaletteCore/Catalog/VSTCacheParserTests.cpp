#include "PaletteCore/Catalog/VST2InfoParser.hpp"
#include "PaletteCore/Catalog/VST3CacheParser.hpp"

#include <gtest/gtest.h>


namespace vexmoor {
namespace {

// A "Vst2xPlugin Infos.xml" around the given items.
std::string vst2Infos(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Vst2xPlugins>\n <list name=\"Entries\" type=\"obj\">\n" +
           items + " </list>\n</Vst2xPlugins>\n";
}

// One item: its group (when given) and its properties.
std::string vst2Item(const std::optional<std::string>& group,
                     const std::vector<std::pair<std::string, std::string>>& properties) {
    std::string xml = "  <item>\n";
    if (group) xml += "   <string name=\"Group\" value=\"" + *group + "\"/>\n";
    xml += "   <obj class=\"Vst2xPlugInfo\">\n    <member name=\"Vst2xPlugInfo\">\n";
    for (const auto& [name, value] : properties)
        xml += "     <string name=\"" + name + "\" value=\"" + value + "\"/>\n";
    return xml + "    </member>\n   </obj>\n  </item>\n";
}

TEST(VST2InfoParserTest, ReadsOneRecordPerPlugin) {
    const auto records = PluginCacheParser::parseVST2Infos(
        vst2Infos(vst2Item("Vst2xPlug\\/Library/Audio/Plug-Ins/VST/Delay.vst", {{"cid", "56535444"},
                                                                                {"name", "Delay"},
                                                                                {"vendor", "Acme"},
                                                                                {"subCategory", "Fx|Delay"},
                                                                                {"vendorVersion", "1.0.3"}}) +
                  vst2Item(std::nullopt, {{"cid", "abcd"}, {"name", "No group"}, {"vendorVersion", ""}}) +
                  vst2Item("Plain/Synth.vst", {{"cid", "ef01"}, {"name", "Synth"}})));
    const std::vector<PluginClassRecord> expected = {
        {.uid = "56535444",
         .name = "Delay",
         .vendor = "Acme",
         .subCategories = {"Fx", "Delay"},
         .classCategory = "Audio Module Class",
         .version = "1.0.3",
         .format = PluginFormat::vst2,
         .path = "/Library/Audio/Plug-Ins/VST/Delay.vst"},
        {.uid = "ABCD",
         .name = "No group",
         .classCategory = "Audio Module Class",
         .version = "",
         .format = PluginFormat::vst2},
        {.uid = "EF01",
         .name = "Synth",
         .classCategory = "Audio Module Class",
         .format = PluginFormat::vst2,
         .path = "Plain/Synth.vst"},
    };
    EXPECT_EQ(records, expected);
}

TEST(VST2InfoParserTest, SkipsItemsWithoutIdOrNameAndKeepsTheLaterProperty) {
    const auto records = PluginCacheParser::parseVST2Infos(
        vst2Infos(vst2Item("g", {{"cid", "A1"}}) + vst2Item("g", {{"cid", "A2"}, {"name", ""}}) +
                  vst2Item("g", {{"cid", ""}, {"name", "No id"}}) +
                  vst2Item("g", {{"cid", "A4"}, {"name", "First"}, {"name", "Second"}}) +
                  // A property without a value adds nothing; it does not erase.
                  "  <item>\n   <obj>\n    <member name=\"Vst2xPlugInfo\">\n"
                  "     <string name=\"cid\" value=\"A5\"/>\n     <string name=\"name\" value=\"Kept\"/>\n"
                  "     <string name=\"name\"/>\n    </member>\n   </obj>\n  </item>\n"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].uid, "A4");
    EXPECT_EQ(records[0].name, "Second");
    EXPECT_EQ(records[1].uid, "A5");
    EXPECT_EQ(records[1].name, "Kept");
    EXPECT_EQ(records[1].path, std::nullopt);
    EXPECT_TRUE(records[1].compatUIDs.empty());
}

// A "Vst2xPlugin Blacklist.xml" with the given content inside the root.
std::string vst2Blacklist(const std::string& content) { return "<Vst2xBlacklist>\n" + content + "</Vst2xBlacklist>\n"; }

TEST(VST2BlacklistParserTest, CollectsNamesValuesAndTextsBelowTheMember) {
    const auto entries = PluginCacheParser::parseVST2Blacklist(
        vst2Blacklist(" <member name=\"BlackList\" value=\"not an entry\">\n"
                      "\t<list type=\"string\">\n"
                      "\t\t<item name=\"  Broken.vst \" value=\"\t12345678\"/>\n"
                      "\t\t<item value=\"Ends in a newline&#10;\"/>\n"
                      "\t\t<string>\n\t\t\tCrashy.vst\r\n\t\t</string>\n"
                      "\t\t<item name=\"  \" value=\"\"/>\n"
                      "\t</list>\n"
                      " </member>\n"
                      " <member name=\"Other\"><item name=\"beside\">text</item></member>\n"
                      " <item name=\"outside\"/>\n"));
    EXPECT_EQ(entries, (PluginEntrySet{"Broken.vst", "12345678", "Ends in a newline\n", "Crashy.vst"}));
}

// A "vst3plugins.xml" around the given modules.
std::string vst3Cache(const std::string& modules) { return "<plugins>\n" + modules + "</plugins>\n"; }

TEST(VST3CacheParserTest, ReadsTheClassesOfEachModule) {
    const auto records = PluginCacheParser::parseVST3Cache(
        vst3Cache(" <plugin>\n"
                  // Classes before the path and vendor: records are made at the end.
                  "  <class>\n"
                  "   <cid> abcd0001 </cid>\n   <name>Reverb</name>\n   <vendor>Maker</vendor>\n"
                  "   <category>Audio Module Class</category>\n   <subCategories>Fx|Reverb</subCategories>\n"
                  "   <version>2.1</version>\n"
                  "   <compatibility>\n    <compatUID>5653ef01</compatUID>\n    <compatUID> </compatUID>\n"
                  "    <compatUID>\n\t\t56530002\n\t</compatUID>\n   </compatibility>\n"
                  "  </class>\n"
                  "  <class>\n   <cid>ABCD0002</cid>\n   <name></name>\n   <vendor></vendor>\n"
                  "   <compatUID>NOT-COMPAT</compatUID>\n  </class>\n"
                  "  <class>\n   <name>No id</name>\n  </class>\n"
                  "  <class/>\n"
                  "  <path>\n\t\t/Library/Audio/Plug-Ins/VST3/Suite.vst3/\n\t</path>\n"
                  "  <vendor>\tModule Vendor\t</vendor>\n"
                  " </plugin>\n"
                  " <plugin>\n  <class><cid>EF</cid></class>\n </plugin>\n"));
    const std::vector<PluginClassRecord> expected = {
        {.uid = "ABCD0001",
         .name = "Reverb",
         .vendor = "Maker",
         .subCategories = {"Fx", "Reverb"},
         .classCategory = "Audio Module Class",
         .version = "2.1",
         .path = "/Library/Audio/Plug-Ins/VST3/Suite.vst3/",
         .compatUIDs = {"5653EF01", "56530002"}},
        {.uid = "ABCD0002", .vendor = "Module Vendor", .path = "/Library/Audio/Plug-Ins/VST3/Suite.vst3/"},
        // The next module starts afresh: no path, no vendor.
        {.uid = "EF"},
    };
    EXPECT_EQ(records, expected);
}

TEST(VST3CacheParserTest, AnEmptyPathIsStillAPath) {
    const auto records =
        PluginCacheParser::parseVST3Cache(vst3Cache("<plugin><path> </path><class><cid>A</cid></class></plugin>"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "");
}

TEST(VST3BlocklistParserTest, CollectsTrimmedModulePaths) {
    const auto paths = PluginCacheParser::parseVST3Blocklist(
        vst3Cache(" <plugin>\n  <path>  /Library/Audio/Plug-Ins/VST3/Bad.vst3/\n</path>\n </plugin>\n"
                  " <plugin>\n\t\t<path>\n\t\t\t/Users/me/Worse.vst3\n\t\t</path>\n </plugin>\n"
                  " <plugin><path></path><path> \n </path></plugin>\n"
                  " <path>/not/in/a/plugin</path>\n"
                  " <plugin><folder><path>/too/deep</path></folder></plugin>\n"));
    EXPECT_EQ(paths, (PluginEntrySet{"/Library/Audio/Plug-Ins/VST3/Bad.vst3/", "/Users/me/Worse.vst3"}));
}

}  // namespace
}  // namespace vexmoor
