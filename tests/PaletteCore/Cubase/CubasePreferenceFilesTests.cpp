#include "PaletteCore/Cubase/CubasePreferenceFiles.hpp"

#include <gtest/gtest.h>

#include <map>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

const fs::path prefs = "/home/u/Library/Preferences/Cubase 14";

class MemoryListing final : public DirectoryListing {
public:
    std::map<fs::path, std::vector<DirectoryEntry>> folders;

    std::optional<std::vector<DirectoryEntry>> entries(const fs::path& folder) const override {
        auto it = folders.find(folder);
        if (it == folders.end()) return std::nullopt;
        return it->second;
    }
};

std::optional<Date> at(std::optional<int> seconds) {
    if (!seconds) return std::nullopt;
    return Date(std::chrono::seconds(*seconds));
}
DirectoryEntry file(std::string name, std::optional<int> seconds = std::nullopt) {
    return {.name = std::move(name), .isDirectory = false, .modificationDate = at(seconds)};
}
DirectoryEntry folder(std::string name, std::optional<int> seconds = std::nullopt) {
    return {.name = std::move(name), .isDirectory = true, .modificationDate = at(seconds)};
}

CubasePreferenceFiles resolve(const MemoryListing& listing,
                              CubaseArchitecture architecture = CubaseArchitecture::unknown,
                              CubaseProduct product = CubaseProduct::cubase) {
    return CubasePreferenceFiles::resolve(prefs, product, architecture, listing);
}

TEST(CubasePreferenceFilesTest, AMissingOrEmptyFolderNamesOnlyTheFixedFiles) {
    MemoryListing missing, empty;
    empty.folders[prefs] = {};
    for (const MemoryListing* listing : {&missing, &empty}) {
        const auto files = resolve(*listing);
        EXPECT_EQ(files, (CubasePreferenceFiles{
                             .directory = prefs,
                             .keyCommands = prefs / "Key Commands.xml",
                             .pluginManager = prefs / "PluginManager.xml",
                             .plugInfoV4 = prefs / "VstPlugInfoV4.xml",
                             .langCfg = prefs / "lang.cfg",
                         }));
        EXPECT_EQ(files.catalogSources(),
                  (Paths{prefs / "Key Commands.xml", prefs / "PluginManager.xml", prefs / "VstPlugInfoV4.xml"}));
    }
}

TEST(CubasePreferenceFilesTest, AFullFolderFeedsEverySource) {
    MemoryListing listing;
    listing.folders[prefs] = {
        file("Key Commands.xml", 5),
        file("Cubase Pro Module Cache.xml", 5),
        file("Vst2xPlugin Infos Cubase Pro.xml", 5),
        file("Vst2xPlugin Blacklist Cubase Pro.xml", 5),
        folder("Cubase Pro VST3 Cache (arm64)", 5),
        folder("Cubase Pro VST3 Cache", 6),
    };
    const fs::path arm = prefs / "Cubase Pro VST3 Cache (arm64)";
    listing.folders[arm] = {file("vst3plugins.xml", 1), file("vst3blocklist.xml", 1)};
    listing.folders[prefs / "Cubase Pro VST3 Cache"] = {file("vst3plugins.xml", 9)};

    const auto files = resolve(listing, CubaseArchitecture::arm64);
    EXPECT_EQ(files.edition, "Cubase Pro");
    EXPECT_EQ(files.vst3CacheDirectory, arm);
    EXPECT_EQ(files.catalogSources(), (Paths{
                                          prefs / "Key Commands.xml",
                                          prefs / "PluginManager.xml",
                                          prefs / "VstPlugInfoV4.xml",
                                          arm / "vst3plugins.xml",
                                          arm / "vst3blocklist.xml",
                                          prefs / "Cubase Pro Module Cache.xml",
                                          prefs / "Vst2xPlugin Infos Cubase Pro.xml",
                                          prefs / "Vst2xPlugin Blacklist Cubase Pro.xml",
                                      }));
}

TEST(CubasePreferenceFilesTest, BlockListInTheVST3Cache) {
    struct Case {
        const char* name;
        std::vector<DirectoryEntry> cache;
        std::optional<std::string> blocklist;
        bool plugins;
    };
    const std::vector<Case> cases = {
        {"both names: the block list",
         {file("vst3blacklist.xml"), file("vst3blocklist.xml")},
         "vst3blocklist.xml",
         false},
        {"only the black list", {file("vst3blacklist.xml")}, "vst3blacklist.xml", false},
        {"a folder is no block list, a plug-in list may be one",
         {folder("vst3blocklist.xml"), folder("vst3plugins.xml")},
         std::nullopt,
         true},
        {"nothing", {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryListing listing;
        listing.folders[prefs] = {folder("Cubase VST3 Cache")};
        const fs::path cache = prefs / "Cubase VST3 Cache";
        listing.folders[cache] = c.cache;
        const auto files = resolve(listing);
        EXPECT_EQ(files.vst3CacheDirectory, cache);
        EXPECT_EQ(files.vst3Blocklist, c.blocklist ? std::optional<fs::path>(cache / *c.blocklist) : std::nullopt);
        EXPECT_EQ(files.vst3Plugins, c.plugins ? std::optional<fs::path>(cache / "vst3plugins.xml") : std::nullopt);
    }
}

TEST(CubasePreferenceFilesTest, VST3CacheFolderChoice) {
    struct Case {
        const char* name;
        std::vector<DirectoryEntry> entries;
        std::map<std::string, std::vector<DirectoryEntry>> caches;  // folder name -> its entries
        CubaseArchitecture architecture;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"arm64 never takes the Intel cache",
         {folder("Cubase A VST3 Cache", 5)},
         {},
         CubaseArchitecture::arm64,
         std::nullopt},
        {"x86_64 never takes the arm64 cache",
         {folder("Cubase A VST3 Cache (arm64)", 5)},
         {},
         CubaseArchitecture::x86_64,
         std::nullopt},
        {"unknown takes the newer of both",
         {folder("Cubase A VST3 Cache", 5), folder("Cubase A VST3 Cache (arm64)", 6)},
         {},
         CubaseArchitecture::unknown,
         "Cubase A VST3 Cache (arm64)"},
        {"the newer plug-in list wins over the newer folder",
         {folder("Cubase A VST3 Cache", 1), folder("Cubase B VST3 Cache", 9)},
         {{"Cubase A VST3 Cache", {file("vst3plugins.xml", 8)}}, {"Cubase B VST3 Cache", {file("vst3plugins.xml", 7)}}},
         CubaseArchitecture::x86_64,
         "Cubase A VST3 Cache"},
        {"a folder without a plug-in list competes with its own date",
         {folder("Cubase A VST3 Cache", 1), folder("Cubase B VST3 Cache", 9)},
         {{"Cubase A VST3 Cache", {file("vst3plugins.xml", 8)}}, {"Cubase B VST3 Cache", {file("other.xml", 20)}}},
         CubaseArchitecture::x86_64,
         "Cubase B VST3 Cache"},
        {"a plug-in list without a date leaves the folder's",
         {folder("Cubase A VST3 Cache", 1), folder("Cubase B VST3 Cache", 9)},
         {{"Cubase A VST3 Cache", {file("vst3plugins.xml", 8)}}, {"Cubase B VST3 Cache", {file("vst3plugins.xml")}}},
         CubaseArchitecture::x86_64,
         "Cubase B VST3 Cache"},
        {"other endings, other products and files are no caches",
         {folder("Cubase A VST3 Cache old", 9), folder("Nuendo A VST3 Cache", 9), file("Cubase C VST3 Cache", 9),
          folder("Cubase A VST3 Cache (x86)", 9), folder("Cubase A VST3 Cache", 1)},
         {},
         CubaseArchitecture::unknown,
         "Cubase A VST3 Cache"},
        {"equal dates: the smaller name",
         {folder("Cubase B VST3 Cache", 3), folder("Cubase A VST3 Cache", 3)},
         {},
         CubaseArchitecture::unknown,
         "Cubase A VST3 Cache"},
        {"no date is older than any date",
         {folder("Cubase A VST3 Cache"), folder("Cubase B VST3 Cache", 0)},
         {},
         CubaseArchitecture::unknown,
         "Cubase B VST3 Cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryListing listing;
        for (const auto& [name, entries] : c.caches) listing.folders[prefs / name] = entries;
        const auto chosen = CubasePreferenceFiles::vst3CacheFolder(prefs, c.entries, std::nullopt,
                                                                   CubaseProduct::cubase, c.architecture, listing);
        EXPECT_EQ(chosen, c.expected ? std::optional<fs::path>(prefs / *c.expected) : std::nullopt);
    }
}

TEST(CubasePreferenceFilesTest, TheDetectedEditionNarrowsTheCaches) {
    const std::vector<DirectoryEntry> entries = {folder("Cubase A VST3 Cache", 1), folder("Cubase B VST3 Cache", 9)};
    MemoryListing listing;
    auto choose = [&](std::optional<std::string> edition) {
        return CubasePreferenceFiles::vst3CacheFolder(prefs, entries, edition, CubaseProduct::cubase,
                                                      CubaseArchitecture::unknown, listing);
    };
    EXPECT_EQ(choose("Cubase A"), prefs / "Cubase A VST3 Cache");
    EXPECT_EQ(choose("Cubase Z"), prefs / "Cubase B VST3 Cache");  // matches none: all stay
    EXPECT_EQ(choose(std::nullopt), prefs / "Cubase B VST3 Cache");
}

TEST(CubasePreferenceFilesTest, EditionDetection) {
    struct Case {
        const char* name;
        std::vector<DirectoryEntry> entries;
        CubaseProduct product;
        std::optional<std::string> edition;
    };
    const std::vector<Case> cases = {
        {"module caches decide even when a cache folder is newer",
         {file("Cubase Pro Module Cache.xml", 1), folder("Cubase Artist VST3 Cache", 9)},
         CubaseProduct::cubase,
         "Cubase Pro"},
        {"cache folders decide without a module cache of the product, whatever follows the marker",
         {file("Nuendo B Module Cache.xml", 9), folder("Cubase A VST3 Cache old", 5), folder("Cubase C VST3 Cache", 1)},
         CubaseProduct::cubase,
         "Cubase A"},
        {"the newest module cache",
         {file("Cubase A Module Cache.xml", 1), file("Cubase B Module Cache.xml", 2)},
         CubaseProduct::cubase,
         "Cubase B"},
        {"a file that only looks like a folder does not count",
         {file("Cubase A VST3 Cache", 2)},
         CubaseProduct::cubase,
         std::nullopt},
        {"another product's files do not count",
         {file("Nuendo B Module Cache.xml", 9)},
         CubaseProduct::cubase,
         std::nullopt},
        {"Nuendo",
         {file("Cubase A Module Cache.xml", 9), file("Nuendo B Module Cache.xml", 1)},
         CubaseProduct::nuendo,
         "Nuendo B"},
        // e + U+0333 is one character that is not "e".
        {"a product name only counts up to a character boundary",
         {file("Cubase\u0333 X Module Cache.xml", 9)},
         CubaseProduct::cubase,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryListing listing;
        listing.folders[prefs] = c.entries;
        EXPECT_EQ(resolve(listing, CubaseArchitecture::unknown, c.product).edition, c.edition);
    }
}

TEST(CubasePreferenceFilesTest, ModuleCacheAndVST2Files) {
    struct Case {
        const char* name;
        std::vector<DirectoryEntry> entries;
        std::optional<std::string> moduleCache, vst2Infos, vst2Blacklist;
    };
    const std::vector<Case> cases = {
        {"the edition's files win over newer ones",
         {file("Cubase A Module Cache.xml", 5), file("Cubase B Module Cache.xml", 1),
          file("Vst2xPlugin Infos Cubase B.xml", 9), file("Vst2xPlugin Infos Cubase.xml", 9),
          file("Vst2xPlugin Infos Cubase A.xml", 1), file("Vst2xPlugin Blacklist Cubase A.xml"),
          file("Vst2xPlugin Blacklist Cubase.xml")},
         "Cubase A Module Cache.xml",
         "Vst2xPlugin Infos Cubase A.xml",
         "Vst2xPlugin Blacklist Cubase A.xml"},
        {"without the edition's info file, the product's",
         {file("Cubase A Module Cache.xml", 5), file("Vst2xPlugin Infos Other.xml", 9),
          file("Vst2xPlugin Infos Cubase.xml", 1)},
         "Cubase A Module Cache.xml",
         "Vst2xPlugin Infos Cubase.xml",
         std::nullopt},
        {"with neither, the newest info file of any product",
         {file("Vst2xPlugin Infos Nuendo.xml", 9), file("Vst2xPlugin Infos Other.xml", 3),
          file("Vst2xPlugin Blacklist Nuendo.xml"), file("Vst2xPlugin Blacklist Other.xml")},
         std::nullopt,
         "Vst2xPlugin Infos Nuendo.xml",
         "Vst2xPlugin Blacklist Nuendo.xml"},
        {"a blacklist must match exactly and be a file",
         {file("Vst2xPlugin Infos Cubase.xml"), file("Vst2xPlugin Blacklist cubase.xml"),
          folder("Vst2xPlugin Blacklist Cubase.xml")},
         std::nullopt,
         "Vst2xPlugin Infos Cubase.xml",
         std::nullopt},
        {"names that only start or end right are no candidates",
         {file("Vst2xPlugin Infos Cubase.txt"), file("Vst2xPlugin InfosCubase.xml"), file("Cubase Module Cache.xm"),
          folder("Cubase Pro Module Cache.xml"), file("Nuendo Module Cache.xml")},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"equal dates: the smallest name",
         {file("Cubase B Module Cache.xml", 2), file("Cubase A Module Cache.xml", 2)},
         "Cubase A Module Cache.xml",
         std::nullopt,
         std::nullopt},
        // A Mac's file system may hand over decomposed names; the files keep
        // their own spelling.
        {"canonically equivalent names match",
         {file("Cubase E\u0301lite Module Cache.xml", 1), file("Vst2xPlugin Infos Cubase \u00c9lite.xml", 1),
          file("Vst2xPlugin Infos Cubase.xml", 9), file("Vst2xPlugin Blacklist Cubase E\u0301lite.xml")},
         "Cubase E\u0301lite Module Cache.xml",
         "Vst2xPlugin Infos Cubase \u00c9lite.xml",
         "Vst2xPlugin Blacklist Cubase E\u0301lite.xml"},
    };
    auto path = [](const std::optional<std::string>& name) {
        return name ? std::optional<fs::path>(prefs / *name) : std::nullopt;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryListing listing;
        listing.folders[prefs] = c.entries;
        const auto files = resolve(listing);
        EXPECT_EQ(files.moduleCache, path(c.moduleCache));
        EXPECT_EQ(files.vst2Infos, path(c.vst2Infos));
        EXPECT_EQ(files.vst2Blacklist, path(c.vst2Blacklist));
    }
}

}  // namespace
}  // namespace vexmoor
