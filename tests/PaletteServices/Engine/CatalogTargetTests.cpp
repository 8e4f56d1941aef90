/*
 * Tests how CatalogTarget reads catalog cache file names and picks a Cubase or Nuendo target. The
 * name tests feed strings to parseCacheName and compare the product and major version, or nullopt,
 * that it returns. The discovery tests fill a fake listing for the data root and for the
 * preferences folder under a made-up home, then check what discover returns. The target comes from
 * the newest cache file, or from the highest-numbered preferences folder when there is no cache.
 */
#include "PaletteServices/Engine/CatalogTarget.hpp"
#include "kit/FakeDirectoryListing.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

using Parsed = std::optional<std::pair<CubaseProduct, std::int64_t>>;

// Dash-separated pieces with empties dropped: "catalog-cache--cubase-14-.json" yields (cubase,
// 14). The product must match exactly, and the version must be plain ASCII digits that fit int64,
// so INT64_MAX passes and one more fails.
TEST(CatalogTargetTest, CacheNames) {
    const struct {
        const char* name;
        Parsed expected;
    } cases[] = {
        {"catalog-cache-cubase-14.json", std::pair{CubaseProduct::cubase, 14}},
        {"catalog-cache-nuendo-12.json", std::pair{CubaseProduct::nuendo, 12}},
        {"catalog-cache-cubase--14.json", std::pair{CubaseProduct::cubase, 14}},  // empty piece dropped
        {"catalog-cache--cubase-14-.json", std::pair{CubaseProduct::cubase, 14}},
        {"catalog-cache-Cubase-14.json", std::nullopt},  // case-sensitive
        {"catalog-cache-cubase-14-1.json", std::nullopt},
        {"catalog-cache-cubase-14.json.bak", std::nullopt},
        {"catalog-cache-cubase.json", std::nullopt},
        {"catalog-cache-cubase-.json", std::nullopt},
        {"catalog-cache-wavelab-14.json", std::nullopt},
        {"catalog-cache-cubase-1a.json", std::nullopt},
        // Signs would read as another version's cache.
        {"catalog-cache-cubase-+14.json", std::nullopt},
        {"catalog-cache-cubase-٤.json", std::nullopt},
        {"catalog-cache-cubase-9223372036854775807.json", std::pair{CubaseProduct::cubase, INT64_MAX}},
        {"catalog-cache-cubase-9223372036854775808.json", std::nullopt},
        {"catalog-cache-.json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CatalogTarget::parseCacheName(c.name), c.expected) << c.name;
}

class CatalogTargetDiscoveryTest : public ::testing::Test {
protected:
    static DirectoryEntry file(std::string name, std::optional<int> day) {
        std::optional<Date> date;
        // Each day gives a date of 2024-05-day at midnight, so a higher day is a newer file. A
        // missing day leaves the date empty.
        if (day) date = Date(std::chrono::sys_days(std::chrono::year(2024) / 5 / *day).time_since_epoch());
        return {.name = std::move(name), .isDirectory = false, .modificationDate = date};
    }
    static DirectoryEntry folder(std::string name) { return {.name = std::move(name), .isDirectory = true}; }

    // Only the fake listing is read, with the data root at "/data".
    std::optional<CatalogTarget> discover() { return CatalogTarget::discover(paths, home, listing); }
    std::filesystem::path preferences(const char* name) { return home / "Library" / "Preferences" / name; }

    AppPaths paths{"/data"};
    std::filesystem::path home = "/home/ann";
    test::FakeDirectoryListing listing;
};

// The folder named like a cache and the non-matching settings.json are skipped, even though
// settings.json is the newest. This leaves nuendo-12 (day 2) ahead of cubase-13 (day 1).
TEST_F(CatalogTargetDiscoveryTest, TheNewestCacheWins) {
    listing.set(paths.root, {file("catalog-cache-cubase-13.json", 1), file("catalog-cache-nuendo-12.json", 2),
                             file("settings.json", 9), folder("catalog-cache-cubase-15.json")});
    listing.set(home / "Library/Preferences", {folder("Cubase 14")});
    // The preferences directory follows the chosen cache, Nuendo 12, even though only a "Cubase
    // 14" folder is listed.
    EXPECT_EQ(discover(), (CatalogTarget{.product = CubaseProduct::nuendo,
                                         .majorVersion = 12,
                                         .version = std::nullopt,
                                         .preferencesDirectory = preferences("Nuendo 12"),
                                         .architecture = CubaseArchitecture::unknown}));
}

// The undated cubase-15 is not picked. Among the day-3 files, version 14 beats 13, and nuendo-14
// wins because it is listed first.
TEST_F(CatalogTargetDiscoveryTest, EqualDatesGoToTheHigherVersionThenTheFirstListed) {
    listing.set(paths.root, {file("catalog-cache-cubase-13.json", 3), file("catalog-cache-nuendo-14.json", 3),
                             file("catalog-cache-cubase-14.json", 3), file("catalog-cache-cubase-15.json", std::nullopt)});
    const auto target = discover();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->product, CubaseProduct::nuendo) << "the product plays no part, the listing order does";
    EXPECT_EQ(target->majorVersion, 14);
}

// No cache is listed here, so the preference folders decide. A folder counts only as "<Product>
// <digits>" with no extra words, signs or overflow, and it must be a directory.
TEST_F(CatalogTargetDiscoveryTest, PreferenceFolders) {
    const struct {
        std::vector<DirectoryEntry> entries;
        std::optional<std::string> expected;
    } cases[] = {
        {{folder("Cubase 13"), folder("Nuendo 14"), folder("Cubase 14")}, "Cubase 14"},
        {{folder("Nuendo 12"), folder("Nuendo 13")}, "Nuendo 13"},
        {{folder("Cubase 14 AI"), folder("Cubase Pro 14"), folder("Cubase14"), file("Cubase 14", 1),
          folder("Cubase "), folder("Nuendo 11")},
         "Nuendo 11"},
        // "Cubase +15" would stand for Cubase 15, "Cubase -9" for 9.
        {{folder("Cubase 12"), folder("Cubase +15"), folder("Cubase -9"), folder("Cubase 99999999999999999999")},
         "Cubase 12"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        listing.set(home / "Library/Preferences", c.entries);
        const auto target = discover();
        // Both sides are compared as optional paths so that "no target" and a wrong folder both
        // fail. The message names the expected folder.
        EXPECT_EQ(target ? std::optional(target->preferencesDirectory) : std::nullopt,
                  c.expected ? std::optional(preferences(c.expected->c_str())) : std::nullopt)
            << (c.expected ? *c.expected : "none");
    }
}

// With nothing set, every listing comes back empty.
TEST_F(CatalogTargetDiscoveryTest, NothingListableGivesNoTarget) { EXPECT_EQ(discover(), std::nullopt); }

}  // namespace
}  // namespace vexmoor
