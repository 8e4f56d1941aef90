/*
 * Tests JSONLinesLog, a bounded log of one JSON value per line under an optional {"schema":1}
 * header. It counts its lines lazily, appends in place until the count passes the bound plus a
 * slack, then rewrites the file to the newest bound lines. Reads decode each line and skip the
 * ones that fail. A newer header makes every write refuse, and a FIFO, a huge file or a folder in
 * the log's place is refused without blocking; SystemCallFailure injects read errors where a case
 * needs them.
 */
#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include "PersistenceTestSupport.hpp"
#include "SystemCallFailures.hpp"
#include "TestDocument.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;

const std::string kHeader = "{\"schema\":1}\n";

// The integers from through to, inclusive, as JSON values.
std::vector<Json> numbers(int from, int to) {
    std::vector<Json> values;
    for (int i = from; i <= to; ++i) values.emplace_back(i);
    return values;
}

// The same integers as log body text, one per line.
std::string numberLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
    return text;
}

TEST(JSONLinesLogTest, FirstAppendCreatesThePrivateFileWithItsHeader) {
    TempDir dir;
    const fs::path url = dir / "usage-events.jsonl";
    JSONLinesLog log(url, 20000);
    // Bound 20000 gets a default slack of 1000, as bound 100 gets 5 below.
    EXPECT_EQ(log.trimSlack(), 1000);
    // The line count stays unknown until the log has looked at its file.
    EXPECT_EQ(log.lineCount(), std::nullopt);
    EXPECT_TRUE(log.entries<Json>().empty());

    // An empty batch writes nothing, not even the header.
    log.append(std::vector<Json>{});
    EXPECT_FALSE(fs::exists(url));

    log.append(Json{{"item", "cmd:Edit/Undo"}, {"t", toJSON(Date{std::chrono::seconds(0)})}, {"seq", 1}});
    log.append(std::vector<Json>{Json{{"b", 2}, {"a", "x/y"}}, Json("text")});
    // The header is written once, before the first line; object keys come out sorted and slashes
    // unescaped.
    EXPECT_EQ(readFile(url), kHeader +
                                 "{\"item\":\"cmd:Edit/Undo\",\"seq\":1,\"t\":\"1970-01-01T00:00:00Z\"}\n"
                                 "{\"a\":\"x/y\",\"b\":2}\n"
                                 "\"text\"\n");
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(log.lineCount(), 3);
    // Entries decode each line as the asked type and skip the ones that fail, so only the string
    // remains.
    EXPECT_EQ(log.entries<std::string>(), std::vector<std::string>{"text"});
}

TEST(JSONLinesLogTest, GrowsByItsSlackBeforeOneTrim) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    JSONLinesLog log(url, 100);
    EXPECT_EQ(log.trimSlack(), 5);
    log.append(numbers(1, 100));
    const auto inode = inodeOf(url);
    for (int i = 101; i <= 105; ++i) log.append(Json(i));
    // Up to bound plus slack, 105 here, lines are appended to the same file.
    EXPECT_EQ(inodeOf(url), inode);  // appended in place, never rewritten
    EXPECT_EQ(log.lineCount(), 105);

    log.append(Json(106));
    EXPECT_NE(inodeOf(url), inode);
    EXPECT_EQ(readFile(url), kHeader + numberLines(7, 106));
    EXPECT_EQ(log.lineCount(), 100);
}

TEST(JSONLinesLogTest, NegativeSlackTrimsAtEveryAppendPastTheBound) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    JSONLinesLog log(url, 3, -3);
    // A negative slack is taken as 0.
    EXPECT_EQ(log.trimSlack(), 0);
    log.append(numbers(1, 3));
    log.append(Json(4));
    // Four lines pass the bound of 3, so each append past it trims back to the newest 3.
    EXPECT_EQ(readFile(url), kHeader + numberLines(2, 4));
    log.append(Json(5));
    EXPECT_EQ(readFile(url), kHeader + numberLines(3, 5));
}

TEST(JSONLinesLogTest, CountsTheExistingLinesBeforeItsFirstAppend) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    // The blank line is not counted, so the body holds three lines before the append.
    writeFile(url, kHeader + "1\n\n2\nnot json\n");
    JSONLinesLog log(url, 4, 0);
    log.append(Json(3));
    // Three old lines plus one make 4, which does not pass the bound, so nothing is trimmed yet.
    EXPECT_EQ(log.lineCount(), 4);  // the broken line counts until trimmed
    log.append(Json(4));
    // Past the bound: the trim drops the broken line.
    EXPECT_EQ(readFile(url), kHeader + numberLines(1, 4));
    EXPECT_EQ(log.lineCount(), 4);
}

TEST(JSONLinesLogTest, FileWithoutHeaderIsAllBody) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    writeFile(url, "{\"seq\":1}\n{\"seq\":2}\n");
    JSONLinesLog log(url, 10);
    // With no header the schema counts as 1.
    EXPECT_EQ(log.schema(), 1);
    log.append(Json{{"seq", 3}});
    // Appending to a headerless file adds no header.
    EXPECT_EQ(readFile(url), "{\"seq\":1}\n{\"seq\":2}\n{\"seq\":3}\n");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"{\"seq\":1}", "{\"seq\":2}", "{\"seq\":3}"}));
    log.trim();
    // A trim rewrites the file and puts the header in front.
    EXPECT_EQ(readFile(url), kHeader + "{\"seq\":1}\n{\"seq\":2}\n{\"seq\":3}\n");
}

TEST(JSONLinesLogTest, HeaderIsOnlyAnObjectWithAnIntegerSchema) {
    struct Case {
        const char* name;
        std::string firstLine;
        std::int64_t schema;
        std::size_t bodyLines;
    };
    const std::vector<Case> cases = {
        {"current header", "{\"schema\":1}", 1, 1},
        {"newer header", "{\"schema\":2}", 2, 1},
        {"empty object", "{}", 1, 2},
        {"schema as text", "{\"schema\":\"2\"}", 1, 2},
        {"bare number", "2", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path url = dir / "log.jsonl";
        // Blank lines before the first line are skipped; only an object with an integer schema
        // becomes the header, otherwise the first line is body and the schema stays 1.
        writeFile(url, "\n\n" + c.firstLine + "\n{\"seq\":1}\n");
        JSONLinesLog log(url, 10);
        EXPECT_EQ(log.schema(), c.schema);
        EXPECT_EQ(log.lines().size(), c.bodyLines);
    }
}

TEST(JSONLinesLogTest, NewerHeaderIsReadButNeverWritten) {
    TempDir dir;
    const fs::path url = dir / "usage-events.jsonl";
    const std::string contents = "{\"schema\":2}\n{\"seq\":1}\n{\"seq\":2}\n";
    writeFile(url, contents);
    JSONLinesLog log(url, 10);
    // A header newer than 1 makes the log read-only while it stays readable.
    EXPECT_TRUE(log.isReadOnly());
    EXPECT_EQ(log.entries<Json>().size(), 2u);

    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"append", [&] { log.append(Json(1)); }},
        {"append none", [&] { log.append(std::vector<Json>{}); }},
        {"trim", [&] { log.trim(); }},
        {"replaceAll", [&] { log.replaceAll(numbers(1, 2)); }},
        {"replacement", [&] { (void)log.replacement(numbers(1, 2)); }},
        {"removeAll", [&] { log.removeAll(); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        // Every write, even an empty append and a replacement that writes no file, refuses with
        // the read-only error naming the file.
        EXPECT_EQ(readOnlyPathOf(write), url.string());
    }
    EXPECT_EQ(readFile(url), contents);
}

TEST(JSONLinesLogTest, AppendAfterAnUnfinishedLineStartsANewLine) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    writeFile(url, kHeader + "{\"seq\":1}\n{\"seq\":2,\"it");
    JSONLinesLog log(url, 10);
    log.append(Json{{"seq", 3}});
    // The last byte is not a newline, so the append writes one first and leaves the cut-off line
    // as it was.
    EXPECT_EQ(readFile(url), kHeader + "{\"seq\":1}\n{\"seq\":2,\"it\n{\"seq\":3}\n");
    // The cut-off line is skipped as an entry but still counted.
    EXPECT_EQ(log.entries<Json>(), (std::vector<Json>{Json{{"seq", 1}}, Json{{"seq", 3}}}));
    EXPECT_EQ(log.lineCount(), 3);
}

// Whether the last line is finished cannot be told: appending anyway could
// glue the new line to a cut-off one, so the append fails and writes nothing.
TEST(JSONLinesLogTest, AppendFailsWhenTheLastByteCannotBeRead) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    const std::string contents = kHeader + "{\"seq\":1}\n{\"seq\":2,\"it";
    writeFile(url, contents);
    JSONLinesLog log(url, 10);
    ASSERT_EQ(log.lines().size(), 1u);  // counted before reads start failing
    {
        // Reads through pread fail with EIO until the end of this block.
        const auto failure = SystemCallFailure::pread(EIO);
        try {
            log.append(Json{{"seq", 3}});
            ADD_FAILURE() << "appended";
        } catch (const PersistenceError& e) {
            // The failed read of the last byte is reported as a read error on the log's path.
            EXPECT_EQ(e, PersistenceError::io("read", url.string(), EIO));
        }
    }
    EXPECT_EQ(readFile(url), contents);
}

TEST(JSONLinesLogTest, EntriesSkipWhatDoesNotDecodeAndKeepTheNewest) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    writeFile(url, kHeader + "1\n\"two\"\n3\n[4\n5\n6\n");
    JSONLinesLog log(url, 3);
    // Only the newest 3 lines are kept, and "[4" is not JSON, so it is dropped before that bound
    // is applied.
    EXPECT_EQ(log.entries<std::int64_t>(), (std::vector<std::int64_t>{3, 5, 6}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"3", "5", "6"}));
    // With a larger bound every valid JSON line comes back, the string among them, because lines()
    // decodes into no type.
    EXPECT_EQ(JSONLinesLog(url, 10).lines(), (std::vector<std::string>{"1", "\"two\"", "3", "5", "6"}));
}

TEST(JSONLinesLogTest, EntriesSkipOnlyLinesThatDoNotDecode) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    writeFile(url, kHeader + "{}\n");
    // Only decoding errors are skipped; bad_alloc from the decoder reaches the caller.
    EXPECT_THROW(JSONLinesLog(url, 3).entries<OutOfMemoryDocument>(), std::bad_alloc);
}

TEST(JSONLinesLogTest, RewritesKeepOnlyTheBound) {
    TempDir dir;
    const fs::path url = dir / "log.jsonl";
    JSONLinesLog log(url, 3);
    // replacement returns the text a rewrite would write, the newest 3 lines here, and touches no
    // file.
    EXPECT_EQ(log.replacement(numbers(1, 5)), kHeader + numberLines(3, 5));
    EXPECT_FALSE(fs::exists(url));

    log.replaceAll(numbers(1, 5));
    EXPECT_EQ(readFile(url), kHeader + numberLines(3, 5));
    EXPECT_EQ(modeOf(url), 0600u);
    EXPECT_EQ(log.lineCount(), 3);
    log.replaceAll(numbers(1, 2));
    EXPECT_EQ(log.lineCount(), 2);

    log.removeAll();
    // removeAll leaves only the header, and the count drops to 0.
    EXPECT_EQ(readFile(url), kHeader);
    EXPECT_EQ(log.lineCount(), 0);
    EXPECT_TRUE(log.entries<Json>().empty());
}

TEST(JSONLinesLogTest, TrimOfAMissingFileDoesNothing) {
    TempDir dir;
    JSONLinesLog log(dir / "log.jsonl", 3);
    // Without a file there is nothing to trim, and nothing is created.
    log.trim();
    EXPECT_FALSE(fs::exists(dir / "log.jsonl"));
}

TEST(JSONLinesLogTest, ReadFailuresOtherThanAbsenceAreThrown) {
    TempDir dir;
    fs::create_directory(dir / "log.jsonl");
    JSONLinesLog log(dir / "log.jsonl", 3);
    // A folder does not count as absence, so reads throw the filesystem error.
    EXPECT_THROW(log.entries<Json>(), fs::filesystem_error);
    EXPECT_THROW(log.lines(), fs::filesystem_error);
    EXPECT_THROW(log.append(Json(1)), fs::filesystem_error);  // counting the lines first
}

// A FIFO or a file far past any log's size in the log's place: opening
// the log waits for no writer, reading it throws the rule's refusal, and an
// append (even by a log that counted its lines before the file changed)
// writes nothing into it.
TEST(JSONLinesLogTest, AnOddFileInItsPlaceIsNeitherWaitedForNorWritten) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        int errorNumber;
        fs::file_type type;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { makeFifo(p); }, EINVAL, fs::file_type::fifo},
        {"2 GiB of zeros", [](const fs::path& p) { writeSparseFile(p, kHeader, std::uint64_t{2} << 30); }, EFBIG,
         fs::file_type::regular},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path url = dir / "usage-events.jsonl";
        // This log appends once so that it has counted its lines before the file is swapped.
        JSONLinesLog counted(url, 10);
        counted.append(Json(1));
        fs::remove(url);
        c.make(url);
        // The sparse file's size is kept to show that no byte is added to it.
        const auto sizeBefore = c.type == fs::file_type::regular ? fs::file_size(url) : 0;

        std::optional<JSONLinesLog> opened;
        // Constructing the log must not open the FIFO in a way that blocks until a writer comes.
        ASSERT_TRUE(returnsWithoutAWriter(url, [&] { opened.emplace(url, 10); })) << "opening waited for a writer";
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->isReadOnly());
        try {
            opened->entries<Json>();
            ADD_FAILURE() << "read";
        } catch (const fileio::ReadError& error) {
            // The FIFO gives EINVAL and the 2 GiB file EFBIG.
            EXPECT_EQ(error.code().value(), c.errorNumber);
        }
        EXPECT_THROW(opened->append(Json(2)), fileio::ReadError);  // counting the lines first
        // A log that already knows its count still checks the file as it opens it, and refuses
        // with the same errno.
        const auto refused = ioErrorOf([&] { counted.append(Json(2)); });
        EXPECT_EQ(refused.operation, "open");
        EXPECT_EQ(refused.errorNumber, c.errorNumber);

        // The FIFO stays a FIFO and the sparse file keeps its size.
        EXPECT_EQ(fs::status(url).type(), c.type);
        if (c.type == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(url), sizeBefore);
        }
    }
}

TEST(JSONLinesLogTest, ABoundBelowOneIsRefused) {
    TempDir dir;
    // A bound of 0 or below throws invalid_argument.
    EXPECT_THROW(JSONLinesLog(dir / "log.jsonl", 0), std::invalid_argument);
    EXPECT_THROW(JSONLinesLog(dir / "log.jsonl", -1), std::invalid_argument);
}

}  // namespace
}  // namespace vexmoor
