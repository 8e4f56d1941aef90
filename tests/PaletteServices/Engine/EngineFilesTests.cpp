/*
 * Tests the engine's small persisted files: the engine state document as the document store
 * writes, decodes and sets aside when corrupt, the menu map file's decoding, encoding, date range
 * and path splitting, the file name the app paths give a menu map, and the timing buffer's cap.
 * Encoded output is compared as exact text, so the alphabetical key order, the two-space
 * indentation and the trailing newline are all part of what is checked.
 */
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteServices/Engine/EngineStateDocument.hpp"
#include "PaletteServices/Engine/MenuMapFile.hpp"
#include "PaletteServices/Engine/TimingBuffer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexmoor {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Returns the permission bits including the setuid, setgid and sticky bits (07777), so a stray
// special bit also fails a check against 0600; a failed stat is recorded as a test failure and a
// zero mode is returned.
int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return static_cast<int>(info.st_mode & 07777);
}

TEST(EngineStateDocumentTest, WrittenByTheDocumentStoreByteForByte) {
    TempDir dir;
    const AppPaths paths{dir.path()};
    DocumentStore<EngineStateDocument> store(EngineStateDocument::url(paths));
    EXPECT_EQ(store.document(), EngineStateDocument::empty());
    // Updating the store both changes the document and writes it, so the file can be read right
    // after without an explicit save.
    store.update([](auto& state) { state.scriptInstalled = true; });
    const auto url = dir / "engine-state.json";
    EXPECT_EQ(readFile(url),
              "{\n  \"accessibilityWasGranted\": false,\n  \"schema\": 1,\n  \"scriptInstalled\": true\n}\n");
    // The state file must be readable and writable by its owner only.
    EXPECT_EQ(modeOf(url), 0600);
}

// Missing keys take their defaults and unknown keys such as "other" are ignored, but a flag given
// as a string or a number refuses the whole document.
TEST(EngineStateDocumentTest, Decoding) {
    const struct {
        const char* text;
        std::optional<EngineStateDocument> expected;  // absent: undecodable
    } cases[] = {
        {R"({"schema":1})", EngineStateDocument{}},
        {R"({"scriptInstalled":true})", EngineStateDocument{.accessibilityWasGranted = false, .scriptInstalled = true}},
        {R"({"schema":1,"accessibilityWasGranted":true,"other":[1]})",
         EngineStateDocument{.accessibilityWasGranted = true, .scriptInstalled = false}},
        {R"({"scriptInstalled":"yes"})", std::nullopt},
        {R"({"accessibilityWasGranted":1})", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(decodeJSONText<EngineStateDocument>(c.text), *c.expected) << c.text;
        } else {
            EXPECT_THROW(decodeJSONText<EngineStateDocument>(c.text), DecodingError) << c.text;
        }
    }
}

// A stored file that fails to decode leaves the store on the defaults and is renamed with a
// .corrupt suffix instead of being overwritten.
TEST(EngineStateDocumentTest, AFlagOfTheWrongTypeIsMovedAsideAsCorrupt) {
    TempDir dir;
    writeFile(dir / "engine-state.json", R"({"schema":1,"scriptInstalled":"true"})");
    DocumentStore<EngineStateDocument> store(dir / "engine-state.json");
    EXPECT_FALSE(store.document().scriptInstalled);
    EXPECT_TRUE(std::filesystem::exists(dir / "engine-state.json.corrupt"));
}

// Only the entries are required; builtAt defaults to the distant past, which encodes as midnight
// UTC of year 1, and decoding that output gives back an equal value.
TEST(MenuMapFileTest, OnlyEntriesReadsWithTheDefaultsAndTheDistantPastWritesBack) {
    const auto file = MenuMapFile::decode(R"({"entries":{"Edit/Undo":["Edit","Undo"]}})");
    EXPECT_EQ(file.builtAt, distantPast());
    EXPECT_EQ(file.commandCount, 0);
    EXPECT_EQ(file.encoded(),
              "{\n  \"builtAt\": \"0001-01-01T00:00:00Z\",\n  \"commandCount\": 0,\n  \"entries\": {\n"
              "    \"Edit/Undo\": [\n      \"Edit\",\n      \"Undo\"\n    ]\n  },\n  \"schema\": 1\n}\n");
    EXPECT_EQ(MenuMapFile::decode(file.encoded()), file);
}

// The last second of year 9999 is the latest date the four-digit text form holds and survives a
// round trip; a five-digit year is refused on decoding, and a tick count at the int64 maximum has
// no text form, so encoding throws.
TEST(MenuMapFileTest, DatesAtTheEndsOfTheTextFormAndBeyond) {
    const auto last = MenuMapFile::decode(R"({"builtAt":"9999-12-31T23:59:59Z","entries":{}})");
    EXPECT_EQ(MenuMapFile::decode(last.encoded()).builtAt, last.builtAt);
    // Never wrapped into another date: refused.
    EXPECT_THROW(MenuMapFile::decode(R"({"builtAt":"10000-01-01T00:00:00Z","entries":{}})"), DecodingError);
    MenuMapFile far{.builtAt = Date(DateTicks(std::numeric_limits<std::int64_t>::max()))};
    EXPECT_THROW(far.encoded(), EncodingError);
}

// The four refused texts are: no entries at all, entries as an array, a path given as a string
// instead of an array, and commandCount as a string.
TEST(MenuMapFileTest, EntriesAreRequiredAndOfTheirShape) {
    for (const char* text : {R"({"builtAt":"2024-05-01T10:00:00Z","commandCount":3})", R"({"entries":[]})",
                             R"({"entries":{"Edit/Undo":"Edit"}})", R"({"entries":{},"commandCount":"3"})"})
        EXPECT_THROW(MenuMapFile::decode(text), DecodingError) << text;
}

// Each key splits at its first slash only: "Edit/Select/All" gives category "Edit" and name
// "Select/All", while "NoSlash" has no slash and is dropped, which leaves 2 paths from 3 entries.
TEST(MenuMapFileTest, PathsSplitAtTheFirstSlash) {
    const MenuMapFile file{.entries = {{"Edit/Select/All", {"Edit", "Select", "All"}},
                                       {"NoSlash", {"File"}},
                                       {"Transport/Start", {"Transport", "Start"}}}};
    const auto paths = file.paths();
    EXPECT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths.at(CommandKey{.category = "Edit", .name = "Select/All"}),
              (std::vector<std::string>{"Edit", "Select", "All"}));
    EXPECT_TRUE(paths.contains(CommandKey{.category = "Transport", .name = "Start"}));
}

TEST(MenuMapFileTest, FileName) {
    // The three arguments are joined with dashes between a "menumap" prefix and the .json
    // extension.
    EXPECT_EQ(AppPaths{"/data"}.menuMap("cubase", "14", "en").filename(), "menumap-cubase-14-en.json");
}

// Appending 1 to 201 drops the oldest value once the buffer holds 200, leaving 2 to 201; one more
// append moves the front to 3 while the size stays 200.
TEST(TimingBufferTest, KeepsTheLast200) {
    TimingBuffer buffer;
    for (int i = 1; i <= 201; ++i) buffer.append(i);
    ASSERT_EQ(buffer.values.size(), 200u);
    EXPECT_EQ(buffer.values.front(), 2);
    EXPECT_EQ(buffer.values.back(), 201);
    buffer.append(202);
    EXPECT_EQ(buffer.values.size(), 200u);
    EXPECT_EQ(buffer.values.front(), 3);
}

}  // namespace
}  // namespace vexmoor
