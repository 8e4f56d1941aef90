/*
 * Runs the catalog pipeline on real Cubase 14 preference files, and skips when those fixtures are
 * absent. The first test checks that a parse matches a direct read of the same files and that a
 * second load comes from the cache. The second test copies the folder into the test home and swaps
 * in an earlier Key Commands.xml. It then checks that the new parse keeps the id of every command
 * both loads share.
 */
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "kit/EngineHome.hpp"
#include "kit/LogLines.hpp"
#include "support/RealCatalog.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

class RealDataCatalogPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto fixtures = test::realFixtures();
        if (!fixtures) GTEST_SKIP() << "the real Cubase files are not here";
        cubase14 = *fixtures / "cubase" / "Cubase 14";
    }
    CatalogBuild load(const fs::path& folder, bool forceParse = false) {
        const CatalogTarget target{.product = CubaseProduct::cubase, .majorVersion = 14, .preferencesDirectory = folder};
        // Each load goes through the same home paths, so a later call can find what an earlier one
        // cached.
        return CatalogPipeline::load(target, home.paths(), listing, std::nullopt, forceParse, std::nullopt, now);
    }

    fs::path cubase14;
    test::EngineHome home;
    FileSystemDirectoryListing listing;
    // One fixed time, floored to a second, given to both the pipeline and the direct read so their
    // catalogs can compare equal.
    Date now = floorToSecond(Date(std::chrono::seconds(1'717'000'000)));
    test::LogCapture log;
};

TEST_F(RealDataCatalogPipelineTest, ParsesCubase14ThenServesItFromTheCache) {
    const auto parsed = load(cubase14);
    ASSERT_EQ(parsed.state, CatalogStatus::State::ok());
    EXPECT_FALSE(parsed.fromCache);
    const test::RealCatalog direct(cubase14, now);
    EXPECT_EQ(parsed.catalog.commands, direct.catalog.commands);
    EXPECT_EQ(parsed.catalog.fingerprint, direct.catalog.fingerprint);
    EXPECT_FALSE(parsed.catalog.collections.empty());

    const auto cached = load(cubase14);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.catalog, parsed.catalog);
    EXPECT_TRUE(fs::exists(home.paths().manifest(parsed.catalog.fingerprint)));
    // A clean parse and cache hit log nothing under catalog.
    EXPECT_TRUE(test::logLines(log, "catalog").empty());
}

TEST_F(RealDataCatalogPipelineTest, AnEarlierSaveIsParsedAgainKeepingEveryId) {
    const auto folder = home.home() / "Library" / "Preferences" / "Cubase 14";
    fs::create_directories(folder);
    // Copied so the overwrite below leaves the fixtures untouched.
    fs::copy(cubase14, folder, fs::copy_options::recursive);
    const auto first = load(folder);
    ASSERT_EQ(first.state, CatalogStatus::State::ok());

    fs::copy_file(cubase14.parent_path() / "Cubase 14 earlier save" / "Key Commands.xml", folder / "Key Commands.xml",
                  fs::copy_options::overwrite_existing);
    const auto second = load(folder);
    ASSERT_EQ(second.state, CatalogStatus::State::ok());
    EXPECT_FALSE(second.fromCache);
    std::map<CommandKey, std::int64_t> ids;
    for (const auto& command : first.catalog.commands) ids[command.key] = command.id;
    for (const auto& command : second.catalog.commands) {
        // Keys found in only one of the two loads are not checked.
        if (const auto it = ids.find(command.key); it != ids.end()) {
            EXPECT_EQ(command.id, it->second) << command.key.qualified();
        }
    }
    EXPECT_TRUE(load(folder).fromCache);
}

}  // namespace
}  // namespace vexmoor
