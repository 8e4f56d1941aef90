/*
 * Checks how PluginSources turns its inputs into a plug-in list. Its inputs are four class caches
 * (script list, VST3, modules, VST2), a fallback name table, a VST3 block list, a VST2 blacklist
 * and user collections. merged() filters, deduplicates, names, sorts and tags plug-ins with their
 * collections, readableNames() layers names from all caches, and dropOverlongEntries() prunes
 * fields past the Cubase field bound. The helpers vst3, vst2 and with build records that merged()
 * would offer unchanged, so each test alters only the field it probes. Tests either assert a whole
 * result or reduce it to the uid order with uidsOf.
 */
#include "PaletteCore/Catalog/PluginSources.hpp"

#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using Strings = std::vector<std::string>;

// The class category every helper-built record gets; tests replace it to make a record stop
// counting as a plug-in.
const std::string audioModule(PluginClassRecord::audioModuleClass);

// Builds a record that passes every merged() filter: audio module category, no subcategories,
// vendor "Acme" unless given, format left at its default.
PluginClassRecord vst3(std::string uid, std::string name, std::string vendor = "Acme") {
    return {.uid = std::move(uid), .name = std::move(name), .vendor = std::move(vendor), .classCategory = audioModule};
}

// Delegates to vst3 so the two helpers differ only in format.
PluginClassRecord vst2(std::string uid, std::string name, std::string vendor = "Acme") {
    auto record = vst3(std::move(uid), std::move(name), std::move(vendor));
    record.format = PluginFormat::vst2;
    return record;
}

// Takes the value by copy, lets the callable mutate it and returns it, so a test can tweak one
// field of a helper-built record inside an initializer list.
template <class T, class F>
T with(T value, F&& change) {
    change(value);
    return value;
}

// Keeps only the uids, in result order, so one comparison checks both which plug-ins survive and
// how they sort.
Strings uidsOf(const std::vector<Plugin>& plugins) {
    Strings uids;
    for (const auto& p : plugins) uids.push_back(p.uid);
    return uids;
}

// Whatever holds a text past the bound goes, whichever field it is; what
// is no longer than the bound stays.
TEST(PluginSourcesTest, EntriesWithATextPastTheBoundAreDropped) {
    // A text of exactly maxFieldBytes is the longest that survives; tooLong is one byte past it.
    const std::string longest(CubaseFiles::maxFieldBytes, 'x');
    const std::string tooLong(CubaseFiles::maxFieldBytes + 1, 'x');
    PluginSources sources;
    sources.vst3 = {
        vst3("A1", longest),
        vst3("A2", tooLong),
        vst3("A3", "Reverb", tooLong),
        with(vst3("A4", "Delay"), [&](auto& r) { r.subCategories = {"Fx", tooLong}; }),
        with(vst3("A5", "Delay"), [&](auto& r) { r.version = tooLong; }),
        with(vst3("A6", "Delay"), [&](auto& r) { r.path = tooLong; }),
        with(vst3("A7", "Delay"), [&](auto& r) { r.compatUIDs = {tooLong}; }),
    };
    sources.modules = {with(vst3("B1", "Chorus"), [&](auto& r) { r.classCategory = tooLong; })};
    sources.vst2 = {vst2(tooLong, "Old")};
    sources.fallbackNames = {{"C1", "Fine"}, {"C2", tooLong}, {tooLong, "Name"}};
    sources.vst3Blocklist = {"/ok.vst3", tooLong};
    sources.vst2Blacklist = {tooLong};
    sources.collections = {PluginCollection{.name = "Mine", .type = "FX", .uids = {"A1"}},
                           PluginCollection{.name = tooLong, .type = "FX", .uids = {}},
                           PluginCollection{.name = "Odd", .type = tooLong, .uids = {}},
                           PluginCollection{.name = "Many", .type = "FX", .uids = {"A1", tooLong}}};

    // 15 counts one per dropped entry: six VST3 records (A2 to A7), one module, one VST2, two
    // fallback pairs (long name, long uid), one block-list path, one blacklist entry and three
    // collections. "Many" goes whole rather than losing just its long uid.
    EXPECT_EQ(sources.dropOverlongEntries(), 15);
    EXPECT_EQ(sources.vst3, std::vector<PluginClassRecord>{vst3("A1", longest)});
    EXPECT_TRUE(sources.modules.empty());
    EXPECT_TRUE(sources.vst2.empty());
    EXPECT_EQ(sources.fallbackNames, (PluginNameTable{{"C1", "Fine"}}));
    EXPECT_EQ(sources.vst3Blocklist, PluginEntrySet{"/ok.vst3"});
    EXPECT_TRUE(sources.vst2Blacklist.empty());
    ASSERT_EQ(sources.collections.size(), 1u);
    EXPECT_EQ(sources.collections[0].name, "Mine");
    // A second pass finds nothing, so calling it again is harmless.
    EXPECT_EQ(sources.dropOverlongEntries(), 0) << "nothing left to drop";
}

TEST(PluginSourcesTest, MakesPluginsFromTheClassesOfEveryCache) {
    const PluginSources sources{
        .vst3 = {with(vst3("B1", "Bravo"),
                      [](auto& r) {
                          r.subCategories = {"Fx", "Delay"};
                          r.version = "1.0";
                          r.path = "/x/Bravo.vst3";
                          r.compatUIDs = {"OLD"};
                      })},
        .modules = {vst3("A1", "Alpha", "Maker")},
        .vst2 = {with(vst2("C1", "Charlie"), [](auto& r) { r.path = "/x/Charlie.vst"; })},
    };
    // Sorted by name, so the module class Alpha comes before the VST3 class Bravo. path and
    // compatUIDs do not carry into Plugin, while subcategories and version do.
    EXPECT_EQ(sources.merged(),
              (std::vector<Plugin>{
                  {.uid = "A1", .name = "Alpha", .vendor = "Maker"},
                  {.uid = "B1", .name = "Bravo", .vendor = "Acme", .subCategories = {"Fx", "Delay"}, .version = "1.0"},
                  {.uid = "C1", .name = "Charlie", .vendor = "Acme", .format = PluginFormat::vst2},
              }));
    EXPECT_TRUE(PluginSources{}.merged().empty());
}

TEST(PluginSourcesTest, BlockListDropsVST3ClassesByNormalisedPath) {
    // Two spellings of one file name, one composed and one decomposed; the block list must treat
    // them as canonically equivalent.
    const std::string composed = "/x/Caf\xc3\xa9.vst3";
    const std::string decomposed = "/x/Cafe\xcc\x81.vst3";
    struct Case {
        const char* name;
        std::optional<std::string> path;
        std::string blocked;
        bool dropped;
    };
    const Case cases[] = {
        {"same path", "/x/A.vst3", "/x/A.vst3", true},
        {"slash on the class's path", "/x/A.vst3/", "/x/A.vst3", true},
        {"slash on the block-list entry", "/x/A.vst3", "/x/A.vst3/", true},
        {"only one slash dropped", "/x/A.vst3//", "/x/A.vst3", false},
        {"the root folder", "/", "/", true},
        {"letter case differs", "/x/A.vst3", "/X/a.vst3", false},
        {"canonically equivalent", composed, decomposed + "/", true},
        {"no path", std::nullopt, "/x/A.vst3", false},
        {"another module", "/x/B.vst3", "/x/A.vst3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path goes on a VST3 record and a module record, so one case checks that the
        // block list applies to both caches.
        const PluginSources sources{.vst3 = {with(vst3("A1", "Alpha"), [&](auto& r) { r.path = c.path; })},
                                    .modules = {with(vst3("M1", "Module"), [&](auto& r) { r.path = c.path; })},
                                    .vst3Blocklist = {c.blocked}};
        // A blocked path removes both records; otherwise both stay in name order (Alpha, Module).
        EXPECT_EQ(uidsOf(sources.merged()), c.dropped ? Strings{} : (Strings{"A1", "M1"}));
    }
}

TEST(PluginSourcesTest, LeavesOutClassesThatAreNoPlugins) {
    struct Case {
        const char* name;
        Strings subCategories;
        std::string classCategory;
        bool offered;
    };
    // OnlyARA or Modulator alone excludes a class, Channel Strip alone excludes it but not when Fx
    // is also present, and any class category other than audioModule excludes it.
    const Case cases[] = {
        {"an effect", {"Fx", "Delay"}, audioModule, true},
        {"ARA only", {"Fx", "OnlyARA"}, audioModule, false},
        {"a modulator", {"Modulator"}, audioModule, false},
        {"a channel strip", {"Channel Strip"}, audioModule, false},
        {"a channel strip effect", {"Channel Strip", "Fx"}, audioModule, true},
        {"another class category", {"Fx"}, "Component Controller Class", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto set = [&](PluginClassRecord& r) {
            r.subCategories = c.subCategories;
            r.classCategory = c.classCategory;
        };
        // Applying the same settings to all three caches shows the filter is not limited to VST3.
        const PluginSources sources{.vst3 = {with(vst3("A", "Alpha"), set)},
                                    .modules = {with(vst3("B", "Beta"), set)},
                                    .vst2 = {with(vst2("C", "Gamma"), set)}};
        EXPECT_EQ(uidsOf(sources.merged()), c.offered ? (Strings{"A", "B", "C"}) : Strings{});
    }
}

TEST(PluginSourcesTest, NamesComeFromTheClassOrTheFallbackTable) {
    // A and D have no own name and take theirs from the table. B and E have neither and are
    // dropped. C's own name beats its fallback.
    const PluginSources sources{.vst3 = {vst3("A", ""), vst3("B", ""), vst3("C", "Own")},
                                .vst2 = {vst2("D", ""), vst2("E", "")},
                                .fallbackNames = {{"A", "Fallback A"}, {"C", "Fallback C"}, {"D", "Fallback D"}}};
    const auto plugins = sources.merged();
    // Sorted by final name: "Fallback A" < "Fallback D" < "Own".
    ASSERT_EQ(uidsOf(plugins), (Strings{"A", "D", "C"}));
    EXPECT_EQ(plugins[0].name, "Fallback A");
    EXPECT_EQ(plugins[1].name, "Fallback D");
    EXPECT_EQ(plugins[2].name, "Own");
}

TEST(PluginSourcesTest, VST3ClassesReplaceTheirCompatibleVST2Plugins) {
    const auto compat = [](PluginClassRecord r) {
        r.compatUIDs = {"OLD"};
        return r;
    };
    struct Case {
        const char* name;
        PluginClassRecord replacement;
        Strings blocked;
        Strings expected;
    };
    // A VST3 class with compatUIDs removes the matching VST2 plug-in once it survives the block
    // list and has the audio module category. It does so even when the class itself is not offered
    // (ARA only, modulator, "Channel EQ", no name), which leaves the result empty.
    const Case cases[] = {
        {"a kept class", compat(vst3("NEW", "New Name")), {}, {"NEW"}},
        {"a blocked class",
         with(compat(vst3("NEW", "New Name")), [](auto& r) { r.path = "/x/New.vst3"; }),
         {"/x/New.vst3"},
         {"OLD"}},
        {"a kept ARA-only class",
         with(compat(vst3("NEW", "New Name")), [](auto& r) { r.subCategories = {"OnlyARA"}; }),
         {},
         {}},
        {"a kept modulator",
         with(compat(vst3("NEW", "New")), [](auto& r) { r.subCategories = {"Modulator"}; }),
         {},
         {}},
        {"a kept channel strip",
         with(compat(vst3("NEW", "New")), [](auto& r) { r.subCategories = {"Channel EQ"}; }),
         {},
         {}},
        {"a kept class without a name", compat(vst3("NEW", "")), {}, {}},
        {"a class of another category",
         with(compat(vst3("NEW", "New")), [](auto& r) { r.classCategory = "Other"; }),
         {},
         {"OLD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginSources sources{.modules = {c.replacement},
                                    .vst2 = {vst2("OLD", "Old Name")},
                                    .vst3Blocklist = {c.blocked.begin(), c.blocked.end()}};
        EXPECT_EQ(uidsOf(sources.merged()), c.expected);
    }
}

TEST(PluginSourcesTest, VST2BuildsOfVST3ProductsAreLeftOut) {
    struct Case {
        const char* name;
        PluginClassRecord vst2;
        bool kept;
    };
    // Matching ignores case, spaces and punctuation in the name but keeps accents and digits. The
    // vendor ignores case ("ACME") but not punctuation ("Acme.") or extra words.
    const Case cases[] = {
        {"same vendor and name", vst2("V2", "Big-Verb 2", "Acme"), false},
        {"case, spaces and punctuation differ", vst2("V2", "big verb (2)", "ACME"), false},
        {"accents differ", vst2("V2", "Big-V\xc3\xa9rb 2", "Acme"), true},
        {"vendor differs", vst2("V2", "Big-Verb 2", "Acme Audio"), true},
        {"vendor punctuation counts", vst2("V2", "Big-Verb 2", "Acme."), true},
        {"digits differ", vst2("V2", "Big-Verb 3", "Acme"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginSources sources{.vst3 = {vst3("V3", "Big-Verb 2", "Acme")}, .vst2 = {c.vst2}};
        EXPECT_EQ(uidsOf(sources.merged()), c.kept ? (Strings{"V3", "V2"}) : Strings{"V3"});
    }
    // Composed and decomposed accents are one product.
    const PluginSources accented{.vst3 = {vst3("V3", "Caf\xc3\xa9 EQ")}, .vst2 = {vst2("V2", "Cafe\xcc\x81-EQ")}};
    EXPECT_EQ(uidsOf(accented.merged()), Strings{"V3"});
    // Script-list plug-ins of format vst3 count as VST3 products.
    const PluginSources scripted{.scriptList = std::vector<Plugin>{{.uid = "S", .name = "Verb", .vendor = "Acme"}},
                                 .vst2 = {vst2("V2", "verb")}};
    EXPECT_EQ(uidsOf(scripted.merged()), Strings{"S"});
}

TEST(PluginSourcesTest, BlacklistLeavesOutVST2PluginsByUidPathOrFileName) {
    struct Case {
        const char* name;
        std::optional<std::string> path;
        std::string entry;
        bool kept;
    };
    // An entry matches the uid, the whole path or its last component, with one trailing slash
    // trimmed from the path. Without a path only the uid can match. Folder names and other letter
    // case never match.
    const Case cases[] = {
        {"uid", "/x/Delay.vst", "V2", false},
        {"whole path", "/x/Delay.vst", "/x/Delay.vst", false},
        {"whole path, trailing slash", "/x/Delay.vst/", "/x/Delay.vst", false},
        {"file name", "/x/Delay.vst", "Delay.vst", false},
        {"file name, trailing slash", "/x/Delay.vst/", "Delay.vst", false},
        {"a path without folders", "Delay.vst", "Delay.vst", false},
        {"file name, no path", std::nullopt, "Delay.vst", true},
        {"folder name", "/x/Delay.vst", "x", true},
        {"other letter case", "/x/Delay.vst", "delay.vst", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PluginSources sources{.vst2 = {with(vst2("V2", "Delay"), [&](auto& r) { r.path = c.path; })},
                                    .vst2Blacklist = {c.entry}};
        EXPECT_EQ(uidsOf(sources.merged()), c.kept ? Strings{"V2"} : Strings{});
    }
}

TEST(PluginSourcesTest, TheFirstSourceOfAUidWins) {
    const Plugin scripted{.uid = "A", .name = "From Script", .vendor = "S", .collections = {"Stale"}};
    // Precedence runs script list, VST3, modules, VST2, and within one cache the earlier record
    // wins. So A comes from the script, B from the first VST3 record, C from modules and D from
    // the first VST2 record.
    const PluginSources sources{.scriptList = std::vector<Plugin>{scripted},
                                .vst3 = {vst3("A", "From VST3"), vst3("B", "VST3 B"), vst3("B", "Second VST3 B")},
                                .modules = {vst3("B", "Module B"), vst3("C", "Module C")},
                                .vst2 = {vst2("C", "VST2 C"), vst2("D", "VST2 D"), vst2("D", "Other D", "Other")}};
    const auto plugins = sources.merged();
    // Ordered by the winners' names: "From Script", "Module C", "VST2 D", "VST3 B".
    ASSERT_EQ(uidsOf(plugins), (Strings{"A", "C", "D", "B"}));
    EXPECT_EQ(plugins[0].name, "From Script");
    // Collections carried by a script-list plug-in are discarded; they come only from
    // sources.collections.
    EXPECT_TRUE(plugins[0].collections.empty());
    EXPECT_EQ(plugins[1].name, "Module C");
    EXPECT_EQ(plugins[2].name, "VST2 D");
    EXPECT_EQ(plugins[3].name, "VST3 B");
}

TEST(PluginSourcesTest, SortsByNameVendorFormatAndUid) {
    // A VST2 plug-in from the files would be the same product as the VST3
    // one; from the script list it stays.
    const PluginSources sources{
        .scriptList =
            std::vector<Plugin>{{.uid = "U3", .name = "Delay", .vendor = "zeta", .format = PluginFormat::vst2}},
        .vst3 = {vst3("U5", "eq", "beta"), vst3("U4", "EQ", "Alpha"), vst3("U2", "Delay", "Zeta"),
                 vst3("U9",
                      "\xc3\x89"
                      "cho",
                      "A"),
                 vst3("U8", "Echo", "A"), vst3("U7", "Same", "Maker"), vst3("U6", "Same", "Maker")}};
    // "delay" by "zeta" twice: vst2 first. Names differing in case: the
    // vendor decides. Equal otherwise: the uid. "é" sorts after every ASCII
    // letter.
    EXPECT_EQ(uidsOf(sources.merged()), (Strings{"U3", "U2", "U8", "U4", "U5", "U6", "U7", "U9"}));
}

TEST(PluginSourcesTest, PluginsListTheirCollections) {
    // A appears twice in one "Mix" but is listed once. B appears in two distinct collections named
    // "Mix" and so lists "Mix" twice, in collection order. "NONE" matches no plug-in and is
    // ignored.
    const PluginSources sources{.vst3 = {vst3("A", "Alpha"), vst3("B", "Beta"), vst3("C", "Gamma")},
                                .collections = {{.name = "Mix", .type = "FX", .uids = {"A", "B", "A", "NONE"}},
                                                {.name = "Keys", .type = "Instrument", .uids = {"B"}},
                                                {.name = "Mix", .type = "FX", .uids = {"B"}},
                                                // Read from JSON as written: a lower-case uid matches nothing.
                                                {.name = "Lower", .type = "", .uids = {"c"}}}};
    const auto plugins = sources.merged();
    ASSERT_EQ(uidsOf(plugins), (Strings{"A", "B", "C"}));
    EXPECT_EQ(plugins[0].collections, Strings{"Mix"});
    // Collection names come in the order of sources.collections, not sorted.
    EXPECT_EQ(plugins[1].collections, (Strings{"Mix", "Keys", "Mix"}));
    EXPECT_TRUE(plugins[2].collections.empty());
}

TEST(PluginSourcesTest, ReadableNamesOverlayTheSourcesInOrder) {
    // Unlike merged(), the blocked U, blacklisted L and VST2 O of another category keep their
    // names, while the VST3 controller class X gets none.
    const PluginSources sources{
        .scriptList = std::vector<Plugin>{{.uid = "S", .name = "Script S"}, {.uid = "E", .name = ""}},
        .vst3 = {vst3("S", "VST3 S"), vst3("T", "VST3 T"), vst3("T", "Second VST3 T"),
                 with(vst3("X", "Controller"), [](auto& r) { r.classCategory = "Component Controller Class"; }),
                 with(vst3("U", "Blocked ARA"),
                      [](auto& r) {
                          r.subCategories = {"OnlyARA"};
                          r.path = "/b";
                      })},
        .modules = {vst3("T", "Module T"), vst3("M", "Module M")},
        .vst2 = {vst2("T", "VST2 T"), vst2("V", ""), vst2("V", "VST2 V"), vst2("W", ""),
                 with(vst2("O", "Other Category"), [](auto& r) { r.classCategory = "Other"; }),
                 with(vst2("L", "Blacklisted"), [](auto& r) { r.path = "/l/L.vst"; })},
        .fallbackNames = {{"F", "Fallback F"}, {"W", "Fallback W"}, {"S", "Fallback S"}, {"E", "Fallback E"}},
        .vst3Blocklist = {"/b"},
        .vst2Blacklist = {"L.vst"}};
    // Script S beats VST3 S and fallback S. The first VST3 T beats the later T records. Empty
    // names are skipped, so V takes "VST2 V" from its second record, while W and E, empty
    // everywhere, fall back to the table.
    EXPECT_EQ(sources.readableNames(), (PluginNameTable{{"E", "Fallback E"},
                                                        {"F", "Fallback F"},
                                                        {"L", "Blacklisted"},
                                                        {"M", "Module M"},
                                                        {"O", "Other Category"},
                                                        {"S", "Script S"},
                                                        {"T", "VST3 T"},
                                                        {"U", "Blocked ARA"},
                                                        {"V", "VST2 V"},
                                                        {"W", "Fallback W"}}));
    const PluginSources onlyFallbacks{.fallbackNames = {{"A", "B"}}};
    // With no caches the table comes back unchanged.
    EXPECT_EQ(onlyFallbacks.readableNames(), onlyFallbacks.fallbackNames);
}

}  // namespace
}  // namespace vexmoor
