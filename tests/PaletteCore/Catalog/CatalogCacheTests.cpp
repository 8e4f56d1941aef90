/*
 * Tests CatalogCache, which holds a catalog, a schema number and source file records, and encodes
 * them as compact JSON with sorted keys and escaped slashes. The helpers build plug-ins and raw
 * cache text so the tests can check encoded bytes exactly, round-trip through decode, and give
 * decode malformed input. On decode, each plug-in's collection membership is rebuilt from the
 * collections list, and missing keys or wrong types throw DecodingError with a description and a
 * coding path. Schema and fingerprint values are read as given.
 */
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CatalogFingerprint.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using Strings = std::vector<std::string>;

// Each plug-in gets the same name, vendor and vst3 format; only uid, sub-categories, version and
// collections vary.
Plugin plugin(std::string uid, Strings subCategories, std::optional<std::string> version = std::nullopt,
              Strings collections = {}) {
    return Plugin::make(std::move(uid), "Name", "Vendor", std::move(subCategories), PluginFormat::vst3,
                        std::move(version), std::move(collections));
}

// A cache file whose "collections" and "plugins" members are given.
std::string cacheFile(const std::string& collections, const std::string& plugins) {
    // The keys are in sorted order, as encoded writes them, with the empty-catalog fingerprint and
    // empty commands and sources.
    return R"({"collections":)" + collections + R"(,"commands":[],"fingerprint":"811c9dc5","plugins":)" + plugins +
           R"(,"schema":1,"sources":[]})";
}

std::string pluginJSON(const std::string& uid) {
    // There is no collections key, because membership is rebuilt from the collections list on
    // decode.
    return R"({"format":"vst3","kind":"effect","name":"N","subCategories":[],"uid":")" + uid + R"(","vendor":"V"})";
}

TEST(CatalogCacheTest, EmptyCatalogIsOneLine) {
    const auto cache = CatalogCache::make(Catalog::empty(), {});
    EXPECT_EQ(cache.schema, 1);
    // An empty catalog encodes to a single line with no whitespace.
    EXPECT_EQ(cache.encoded(),
              R"({"collections":[],"commands":[],"fingerprint":"811c9dc5","plugins":[],"schema":1,"sources":[]})");
    EXPECT_EQ(CatalogCache::decode(cache.encoded()), cache);
}

TEST(CatalogCacheTest, WritesTheFileByteForByteAndReadsItBack) {
    Catalog catalog;
    catalog.commands = {Command::make(4, {"Edit", "Open/Close Editor"}, "Open/Close Editor", {"Return", "Pad +"}),
                        Command::make(0, {"Macro", "Tidy"}, "Tidy", {})};
    catalog.collections = {PluginCollection::make("Mixing", "Favorites", {"abc1"})};
    catalog.plugins = {plugin("ABC1", {"Fx", "Delay"}, "1.2", {"Mixing"})};
    catalog.fingerprint = CatalogFingerprint::make({{4, {"Edit", "Open/Close Editor"}}, {0, {"Macro", "Tidy"}}});
    // The inode is the largest unsigned 64-bit value and mtime has a fraction, so both must
    // survive encoding and decoding unchanged.
    const auto cache = CatalogCache::make(catalog, {{.path = "/Users/me/Library/Preferences/Cubase 14/Key Commands.xml",
                                                     .inode = 18446744073709551615u,
                                                     .mtime = 1700000000.25,
                                                     .size = 270526}});
    const std::string bytes = cache.encoded();
    // Slashes are written as \/, commands keep their given order, the collection made with abc1 is
    // written as ABC1, and the plug-in's own collections are not written.
    EXPECT_EQ(
        bytes,
        R"({"collections":[{"name":"Mixing","type":"Favorites","uids":["ABC1"]}],)"
        R"("commands":[{"category":"Edit","id":4,"keys":["Return","Pad +"],"name":"Open\/Close Editor","title":"Open\/Close Editor"},)"
        R"({"category":"Macro","id":0,"keys":[],"name":"Tidy","title":"Tidy"}],)"
        R"("fingerprint":")" +
            catalog.fingerprint +
            R"(",)"
            R"("plugins":[{"format":"vst3","kind":"effect","name":"Name","subCategories":["Fx","Delay"],"uid":"ABC1","vendor":"Vendor","version":"1.2"}],)"
            R"("schema":1,)"
            R"("sources":[{"inode":18446744073709551615,"mtime":1700000000.25,"path":"\/Users\/me\/Library\/Preferences\/Cubase 14\/Key Commands.xml","size":270526}]})");
    const auto read = CatalogCache::decode(bytes);
    EXPECT_EQ(read, cache);
    // The macro kind is not stored in the file; it comes back from the Macro category.
    EXPECT_EQ(read.catalog.commands[1].kind, CommandKind::cubaseMacro);
}

TEST(CatalogCacheTest, KindIsInstrumentForAnInstrumentSubCategoryInAnyCase) {
    struct Row {
        const char* name;
        Strings subCategories;
        const char* kind;
    };
    // Only a sub-category equal to instrument or contentplayer, in any case, gives an instrument;
    // Instruments with a trailing s does not.
    const Row rows[] = {
        {"second sub-category in lower case", {"Fx", "instrument"}, "instrument"},
        {"content player", {"CONTENTPLAYER"}, "instrument"},
        {"effect", {"Fx", "Instruments"}, "effect"},
        {"no sub-categories", {}, "effect"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Catalog catalog = Catalog::empty();
        catalog.plugins = {plugin("A", row.subCategories)};
        const auto bytes = CatalogCache::make(catalog, {}).encoded();
        // The whole encoded text is searched for the kind member and printed on failure.
        EXPECT_NE(bytes.find(std::string(R"("kind":")") + row.kind + "\""), std::string::npos) << bytes;
    }
}

TEST(CatalogCacheTest, AbsentVersionHasNoKey) {
    Catalog catalog = Catalog::empty();
    catalog.plugins = {plugin("A", {})};
    const auto bytes = CatalogCache::make(catalog, {}).encoded();
    // An absent version writes no key and decodes back to nullopt.
    EXPECT_EQ(bytes.find("version"), std::string::npos);
    EXPECT_EQ(CatalogCache::decode(bytes).catalog.plugins[0].version, std::nullopt);
}

TEST(CatalogCacheTest, CollectionsAreMatchedToTheUpperCasedUidAsWritten) {
    // Plug-in uid abc is upper-cased to ABC on decode, and membership is matched against it:
    // Upper, although it lists ABC twice, and Also each give one name, in collection order, while
    // Lower with abc matches nothing.
    const auto cache = CatalogCache::decode(
        cacheFile(R"([{"name":"Upper","type":"","uids":["ABC","ABC"]},{"name":"Lower","type":"","uids":["abc"]},)"
             R"({"name":"Also","type":"x","uids":["ABC"]}])",
             std::string("[").append(pluginJSON("abc")).append(",").append(pluginJSON("DEF")).append("]")));
    ASSERT_EQ(cache.catalog.plugins.size(), 2u);
    EXPECT_EQ(cache.catalog.plugins[0].uid, "ABC");
    EXPECT_EQ(cache.catalog.plugins[0].collections, (Strings{"Upper", "Also"}));
    EXPECT_TRUE(cache.catalog.plugins[1].collections.empty());
    // Collections themselves stay as written.
    EXPECT_EQ(cache.catalog.collections[1].uids, Strings{"abc"});
}

// Merging the sources matches a collection's uids canonically; a catalog
// read back from its cache must match them the same way.
TEST(CatalogCacheTest, CollectionsMatchCanonicallyEquivalentUids) {
    Catalog catalog;
    // The first collection holds E followed by a combining accent, while the first plug-in uses
    // the precomposed character; the second pair is plain EX.
    catalog.collections = {PluginCollection::make("Accents", "", {"E\u0301X"}),
                           PluginCollection::make("Plain", "", {"EX"})};
    catalog.plugins = {plugin("\u00c9X", {"Fx"}, std::nullopt, {"Accents"}), plugin("EX", {"Fx"}, std::nullopt, {"Plain"})};
    const auto cache = CatalogCache::make(catalog, {});
    // Equality covers each plug-in's collections, so a match missed or added on decode fails here.
    EXPECT_EQ(CatalogCache::decode(cache.encoded()), cache);
}

TEST(CatalogCacheTest, ReadsWhatItIsGivenWithoutChecking) {
    auto text = cacheFile("[]", "[]");
    // A schema of 2 and an arbitrary fingerprint are both accepted without complaint.
    text.replace(text.find(R"("schema":1)"), 10, R"("schema":2)");
    text.replace(text.find("811c9dc5"), 8, "deadbeef");
    const auto cache = CatalogCache::decode(text);
    EXPECT_EQ(cache.schema, 2);
    EXPECT_EQ(cache.catalog.fingerprint, "deadbeef");
}

TEST(CatalogCacheTest, RefusesMissingKeysAndWrongTypes) {
    struct Row {
        const char* name;
        std::string data, expected, path;
    };
    const Row rows[] = {
        {"no fingerprint", R"({"collections":[],"commands":[],"plugins":[],"schema":1,"sources":[]})",
         "No value associated with key \"fingerprint\".", ""},
        {"plug-in without kind",
         cacheFile("[]", R"([{"format":"vst3","name":"N","subCategories":[],"uid":"A","vendor":"V"}])"),
         "No value associated with key \"kind\".", "plugins[0]"},
        {"unknown format",
         cacheFile("[]", R"([{"format":"au","kind":"effect","name":"N","subCategories":[],"uid":"A","vendor":"V"}])"),
         "Cannot initialize PluginFormat from invalid String value au", "plugins[0].format"},
        {"commands not an array",
         R"({"collections":[],"commands":{},"fingerprint":"811c9dc5","plugins":[],"schema":1,"sources":[]})",
         "Expected to decode Array but found a dictionary instead.", "commands"},
        {"command id with a fraction",
         R"({"collections":[],"commands":[{"category":"E","id":1.5,"keys":[],"name":"U","title":"U"}],"fingerprint":"x","plugins":[],"schema":1,"sources":[]})",
         "", "commands[0].id"},
        {"source without mtime",
         R"({"collections":[],"commands":[],"fingerprint":"x","plugins":[],"schema":1,"sources":[{"inode":1,"path":"p","size":1}]})",
         "No value associated with key \"mtime\".", "sources[0]"},
        {"collection without type", cacheFile(R"([{"name":"N","uids":[]}])", "[]"), "No value associated with key \"type\".",
         "collections[0]"},
        {"not JSON", "catalog", "The given data was not valid JSON.", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // ADD_FAILURE rather than FAIL lets the loop go on to the remaining rows.
        try {
            CatalogCache::decode(row.data);
            ADD_FAILURE() << "read";
        } catch (const DecodingError& e) {
            // An empty expected text skips the description check, but the coding path is always
            // compared and is empty for top-level errors.
            if (!row.expected.empty()) {
                EXPECT_EQ(e.description(), row.expected);
            }
            EXPECT_EQ(e.codingPath(), row.path);
        }
    }
}

}  // namespace
}  // namespace vexmoor
