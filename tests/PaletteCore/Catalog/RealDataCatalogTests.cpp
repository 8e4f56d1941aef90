/*
 * Runs the catalog pipeline on real Cubase 14 fixture files. One test builds the whole catalog
 * through test::RealCatalog and checks command counts, unique ids below CommandRegistry::idLimit,
 * process-plug-in titles, a fingerprint that stays the same when the catalog is rebuilt later, and
 * encode/decode round trips of the cache and registry. The other reconciles a registry with the
 * current Key Commands.xml and then an earlier save of it, and expects no changes, no new ids and
 * the same fingerprint.
 */
#include "PaletteCore/Catalog/CatalogBuilder.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/KeyCommandsParser.hpp"
#include "PaletteCore/Catalog/PluginCacheParser.hpp"

#include "support/RealCatalog.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace vexmoor {
namespace {

using namespace std::chrono;

// A fixed reconcile time, so ids and dates do not depend on the clock.
const Date now = sys_days{2025y / March / 1} + 12h;

TEST(RealDataCatalog, BuildsTheCubase14Catalog) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const test::RealCatalog real(dir / "cubase/Cubase 14", now);
    const auto& document = real.document;
    const auto& registry = real.registry;
    const auto& changes = real.changes;
    const auto& catalog = real.catalog;

    // Every command of the file, once, with an id of its own.
    std::unordered_set<CommandKey> keys;
    // Duplicate keys in the file collapse in the set, which must match one catalog command and one
    // added registry key each.
    for (const auto& e : document.commands) keys.insert(e.key);
    EXPECT_EQ(catalog.commands.size(), keys.size());
    EXPECT_EQ(changes.added.size(), keys.size());
    std::set<std::int64_t> ids;
    for (const auto& c : catalog.commands) ids.insert(c.id);
    EXPECT_EQ(ids.size(), catalog.commands.size());
    // Ids are unique (set size equals command count) and the largest stays under the limit.
    EXPECT_LT(*ids.rbegin(), CommandRegistry::idLimit);

    // Collections come from PluginManager.xml; it names no plug-ins, so
    // "Process Plug-in" commands keep their class ids.
    ASSERT_EQ(catalog.collections.size(), 2u);
    EXPECT_EQ(catalog.collections[0].name, "Paradise Effects");
    std::size_t processPlugins = 0;
    for (const auto& c : catalog.commands) {
        if (c.kind != CommandKind::processPlugin) continue;
        ++processPlugins;
        // With no plug-in names available the title falls back to the command's own name.
        EXPECT_EQ(c.title, c.key.name);
    }
    EXPECT_EQ(processPlugins, 225u);

    // Through `real`: clang 14 cannot capture a structured binding.
    const auto titleOf = [&real](const CommandKey& key) -> std::string {
        for (const auto& c : real.catalog.commands)
            if (c.key == key) return c.title;
        return "(absent)";
    };
    EXPECT_EQ(titleOf({"AddTrack", "Audio"}), "Add Track: Audio");
    EXPECT_EQ(titleOf({"Edit", "Open/Close Editor"}), "Open/Close Editor");

    // Read twice, the same file names the same catalog.
    EXPECT_EQ(test::RealCatalog(dir / "cubase/Cubase 14", now + 1h).catalog.fingerprint, catalog.fingerprint);
    EXPECT_EQ(catalog.fingerprint, registry.fingerprint());

    // The catalog survives its cache file, the registry its own.
    const auto cache = CatalogCache::make(catalog, {});
    EXPECT_EQ(CatalogCache::decode(cache.encoded()), cache);
    EXPECT_EQ(CommandRegistry::decode(registry.encoded()), registry);
}

TEST(RealDataCatalog, AnEarlierSaveKeepsEveryIdAndTheFingerprint) {
    VEXMOOR_REQUIRE_REAL_FIXTURES(dir);
    const auto current = KeyCommandsParser::parse(test::readFile(dir / "cubase/Cubase 14/Key Commands.xml"));
    const auto earlier =
        KeyCommandsParser::parse(test::readFile(dir / "cubase/Cubase 14 earlier save/Key Commands.xml"));
    // The two saves differ only in where one command sits, so the set of keys is the same.
    ASSERT_NE(current.commands, earlier.commands);  // one command saved at another place

    CommandRegistry registry(CubaseProduct::cubase);
    registry.reconcile(current, now);
    const auto before = CatalogBuilder::build(current, {}, registry);
    // The earlier save a day later brings no added, vanished or reactivated keys.
    const auto changes = registry.reconcile(earlier, now + 24h);
    EXPECT_TRUE(changes.isEmpty());
    // Ids 0 to n-1 were handed out to the n commands and none since.
    EXPECT_EQ(registry.nextId(), static_cast<std::int64_t>(before.commands.size()));
    const auto after = CatalogBuilder::build(earlier, {}, registry);
    EXPECT_EQ(after.fingerprint, before.fingerprint);
    // Every command keeps its id regardless of its position in the file.
    for (const auto& c : before.commands) EXPECT_EQ(registry.activeId(c.key), c.id) << c.key.qualified();
}

}  // namespace
}  // namespace vexmoor
