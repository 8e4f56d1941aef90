#include "PaletteCore/Cubase/DirectoryListing.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

std::vector<DirectoryEntry> sorted(std::vector<DirectoryEntry> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return entries;
}

TEST(FileSystemDirectoryListingTest, ListsOneLevelWithKindsAndDates) {
    test::TempDir dir;
    test::writeFile(dir / "Key Commands.xml", "<KeyCommands/>");
    test::writeFile(dir / ".DS_Store", "");
    fs::create_directory(dir / "Cubase Pro VST3 Cache");
    test::writeFile(dir / "Cubase Pro VST3 Cache" / "vst3plugins.xml", "");
    fs::create_directory(dir / ".hidden");
    const auto fileTime = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir / "Key Commands.xml", fileTime);

    const auto entries = FileSystemDirectoryListing().entries(dir.path());
    ASSERT_TRUE(entries);
    const auto list = sorted(*entries);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Cubase Pro VST3 Cache");
    EXPECT_TRUE(list[0].isDirectory);
    EXPECT_EQ(list[1].name, "Key Commands.xml");
    EXPECT_FALSE(list[1].isDirectory);
    ASSERT_TRUE(list[1].modificationDate);
    EXPECT_EQ(*list[1].modificationDate,
              std::chrono::time_point_cast<Date::duration>(std::chrono::file_clock::to_sys(fileTime)));
    ASSERT_TRUE(list[0].modificationDate);
    EXPECT_GT(*list[0].modificationDate, *list[1].modificationDate);
}

TEST(FileSystemDirectoryListingTest, WhatCannotBeListedIsAbsentAndEmptyIsEmpty) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    fs::create_directory(dir / "empty");
    const FileSystemDirectoryListing listing;
    EXPECT_EQ(listing.entries(dir / "missing"), std::nullopt);
    EXPECT_EQ(listing.entries(dir / "file"), std::nullopt);
    EXPECT_EQ(listing.entries(dir / "empty"), std::vector<DirectoryEntry>{});
}

TEST(FileSystemDirectoryListingTest, LinksAreFollowedAndBrokenOnesListedWithoutProperties) {
    test::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    const auto list = sorted(*FileSystemDirectoryListing().entries(dir.path()));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (DirectoryEntry{.name = "dangling", .isDirectory = false, .modificationDate = std::nullopt}));
    EXPECT_EQ(list[1].name, "linked");
    EXPECT_TRUE(list[1].isDirectory);
    EXPECT_TRUE(list[1].modificationDate);
}

TEST(DirectoryEntryTest, EqualityTakesTheDate) {
    const DirectoryEntry a{.name = "x", .isDirectory = true, .modificationDate = Date(std::chrono::seconds(1))};
    DirectoryEntry b = a;
    EXPECT_EQ(a, b);
    b.modificationDate = Date(std::chrono::seconds(2));
    EXPECT_NE(a, b);
    b.modificationDate.reset();
    EXPECT_NE(a, b);
    EXPECT_EQ((std::unordered_set<DirectoryEntry>{a, a, b}).size(), 2u);
}

}  // namespace
}  // namespace vexmoor
