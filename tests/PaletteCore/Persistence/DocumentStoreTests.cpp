/*
 * Tests the JSON document persistence layer in three parts. SchemaJSON encodes documents, probes
 * the "schema" member, loads a file as Loaded, NewerSchema, Corrupt, Missing or Unreadable, and
 * moves undecodable files aside under a free ".corrupt" name. DocumentStore builds on that load:
 * it keeps the document in memory, records a DocumentLoadOutcome, and refuses to save when the
 * outcome is a newer schema or an unreadable file. Each case works in its own temporary folder,
 * and the multi-process cases use child processes from the test support.
 */
#include "PaletteCore/Persistence/DocumentStore.hpp"

#include "PersistenceTestSupport.hpp"
#include "TestDocument.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <chrono>
#include <memory>
#include <unordered_set>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;
using Result = SchemaLoadResult<TestDocument>;

// Shared expectation for the load cases whose "names" member holds these two entries.
const TestDocument kDocument{.names = {"Edit/Undo", "Transport"}};

TEST(SchemaJSONTest, EncodesDocumentsSortedWithSlashesAndISODates) {
    const TestDocument document{.names = {"a/b"}, .savedAt = Date{std::chrono::seconds(1'700'000'000)}};
    const std::string pretty = SchemaJSON::encoded(document, true);
    // Pretty output sorts keys, indents by two spaces, leaves the slash in "a/b" unescaped and
    // ends with a newline; the saved time comes out as UTC ISO text with a trailing Z.
    EXPECT_EQ(pretty,
              "{\n"
              "  \"names\": [\n"
              "    \"a/b\"\n"
              "  ],\n"
              "  \"savedAt\": \"2023-11-14T22:13:20Z\",\n"
              "  \"schema\": 1\n"
              "}\n");
    // Compact output keeps the sorted keys but has no whitespace and no final newline.
    EXPECT_EQ(SchemaJSON::encoded(document, false), R"({"names":["a/b"],"savedAt":"2023-11-14T22:13:20Z","schema":1})");
}

TEST(SchemaJSONTest, ProbesTheSchema) {
    // A missing or null schema counts as 1, an integral double such as 1.0 gives its integer, and
    // a negative value comes back as is; text, fractions, values too large for an integer, a
    // top-level array, cut-off JSON and empty input all give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {R"({"schema": 3})", 3},
        {R"({"schema": 1.0})", 1},
        {R"({"schema": null})", 1},
        {R"({})", 1},
        {R"({"schema": -4})", -4},
        {R"({"schema": "1"})", std::nullopt},
        {R"({"schema": 1.5})", std::nullopt},
        {R"({"schema": 1e30})", std::nullopt},
        {R"([{"schema": 1}])", std::nullopt},
        {R"({"schema": 1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SchemaJSON::schema(text), expected) << text;
}

// One load case; for Corrupt only the kind is compared, because the loop builds the expected moved
// path itself.
struct LoadCase {
    const char* name;
    std::string contents;
    Result expected;  // Corrupt means moved to "<name>.corrupt"
};

TEST(SchemaJSONTest, ClassifiesDocumentFiles) {
    const std::string names = R"("names": ["Edit/Undo", "Transport"])";
    // Any integer schema up to 1, including 0 and negatives, loads normally and ignores extra
    // members; above 1 the document is still decoded when it can be, and NewerSchema holds nullopt
    // when it cannot. A decode failure makes the file corrupt only at a current or absent schema,
    // as does a schema given as text.
    const std::vector<LoadCase> cases = {
        {"current schema", "{" + names + R"(, "schema": 1})", {Result::Loaded{kDocument}}},
        {"no schema counts as current", "{" + names + "}", {Result::Loaded{kDocument}}},
        {"schema zero", "{" + names + R"(, "schema": 0})", {Result::Loaded{kDocument}}},
        {"negative schema", "{" + names + R"(, "schema": -2})", {Result::Loaded{kDocument}}},
        {"unknown members ignored", "{" + names + R"(, "later": {"x": 1}})", {Result::Loaded{kDocument}}},
        {"newer schema that decodes", "{" + names + R"(, "schema": 2})", {Result::NewerSchema{2, kDocument}}},
        {"newer schema that does not", R"({"schema": 7, "names": 3})", {Result::NewerSchema{7, std::nullopt}}},
        {"empty file", "", {Result::Corrupt{}}},
        {"empty array", "[]", {Result::Corrupt{}}},
        {"truncated object", "{" + names.substr(0, 20), {Result::Corrupt{}}},
        {"schema as text", "{" + names + R"(, "schema": "1"})", {Result::Corrupt{}}},
        {"member of the wrong type", R"({"names": "Undo", "schema": 1})", {Result::Corrupt{}}},
        {"required member missing", R"({"schema": 1})", {Result::Corrupt{}}},
        {"not UTF-8", "{\"names\": [\"\xff\"]}", {Result::Corrupt{}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path url = dir / "doc.json";
        writeFile(url, c.contents);
        // Passing true lets the load move a corrupt file aside.
        auto result = SchemaJSON::load<TestDocument>(url, true);
        if (c.expected.as<Result::Corrupt>()) {
            // The corrupt file is renamed with its bytes intact, so the original name no longer
            // exists.
            EXPECT_EQ(result, (Result{Result::Corrupt{dir / "doc.json.corrupt"}}));
            EXPECT_EQ(readFile(dir / "doc.json.corrupt"), c.contents);
            EXPECT_FALSE(fs::exists(url));
        } else {
            EXPECT_EQ(result, c.expected);
            // The same file is read here whether or not the load succeeded, so loading never
            // rewrites a decodable file.
            EXPECT_EQ(readFile(url), c.contents);  // read, never touched
        }
    }
}

// Only a file the decoder rejects is corrupt: a failure of the machine
// reaches the caller and the user's file stays where it is.
TEST(SchemaJSONTest, FailuresOtherThanDecodingAreThrownAndMoveNothing) {
    // Both a current and a newer schema reach the decoder, so bad_alloc must pass through on both
    // paths.
    for (const char* contents : {R"({"schema": 1})", R"({"schema": 2})"}) {
        SCOPED_TRACE(contents);
        TempDir dir;
        writeFile(dir / "doc.json", contents);
        EXPECT_THROW(SchemaJSON::load<OutOfMemoryDocument>(dir / "doc.json", true), std::bad_alloc);
        // Nothing was renamed or created beside the document.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.json"});
        EXPECT_EQ(readFile(dir / "doc.json"), contents);
    }
}

TEST(SchemaJSONTest, CorruptFileStaysWhenNotToBeMoved) {
    TempDir dir;
    writeFile(dir / "doc.json", "{");
    // With moving turned off, Corrupt carries no path and the file keeps its name.
    EXPECT_EQ(SchemaJSON::load<TestDocument>(dir / "doc.json", false), (Result{Result::Corrupt{std::nullopt}}));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.json"});
}

TEST(SchemaJSONTest, MissingAndUnreadableFiles) {
    TempDir dir;
    // An absent file is Missing rather than Unreadable, which is what lets a store start empty.
    EXPECT_EQ(SchemaJSON::load<TestDocument>(dir / "doc.json", true), Result{Result::Missing{}});
    // A folder in the document's place cannot be read as a file.
    fs::create_directory(dir / "folder.json");
    // Unreadable carries the errno of the failed read, and the folder is neither moved nor
    // removed.
    EXPECT_EQ(SchemaJSON::load<TestDocument>(dir / "folder.json", true), Result{Result::Unreadable{EISDIR}});
    EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
    // Nor a FIFO, which nothing writes to: read, it would never end.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    // The FIFO is refused with EINVAL instead of being read, and it stays a FIFO.
    EXPECT_EQ(SchemaJSON::load<TestDocument>(dir / "fifo.json", true), Result{Result::Unreadable{EINVAL}});
    EXPECT_EQ(fs::status(dir / "fifo.json").type(), fs::file_type::fifo);
}

TEST(SchemaJSONTest, MovingAsideNeverReplacesAnExistingName) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    writeFile(dir / "settings.json.corrupt", "first");
    // Exists only as a link to nothing: a check that follows links would
    // take it for free.
    fs::create_symlink(dir / "nowhere", dir / "settings.json.corrupt.2");
    writeFile(url, "third");
    // Names are tried in order, ".corrupt" then ".corrupt.2" onward; the first two are taken, one
    // by a file and one by a dangling link, so the third is used.
    EXPECT_EQ(SchemaJSON::moveAside(url), dir / "settings.json.corrupt.3");
    EXPECT_EQ(readFile(dir / "settings.json.corrupt"), "first");
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json.corrupt.2"));
    EXPECT_EQ(readFile(dir / "settings.json.corrupt.3"), "third");
    // With the source already gone, moveAside returns nullopt instead of throwing.
    EXPECT_EQ(SchemaJSON::moveAside(url), std::nullopt);  // nothing left to move
}

TEST(SchemaJSONTest, ConcurrentMovesAsideLoseNoFile) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    // 4 processes times 40 rounds give 160 distinct contents, each expected exactly once among the
    // moved files.
    constexpr int processes = 4, rounds = 40;
    std::vector<std::unique_ptr<ChildProcess>> children;
    // Children block on this signal so that all of them start moving at nearly the same moment.
    ProcessSignal go;
    for (int p = 0; p < processes; ++p) {
        children.push_back(std::make_unique<ChildProcess>([&, p] {
            go.wait();
            for (int r = 0; r < rounds; ++r) {
                const fs::path mine = dir / ("staged-" + std::to_string(p));
                writeFile(mine, std::to_string(p) + ":" + std::to_string(r));
                // Each process places its file only where none stands, but
                // moves aside whatever it finds: several move at once.
                for (bool placed = false; !placed;) {
                    // link fails with EEXIST while any file stands at url, so a staged file is
                    // never placed over one not yet moved aside.
                    placed = ::link(mine.c_str(), url.c_str()) == 0;
                    // Called whether or not the link succeeded, so whatever stands at url, this
                    // process's file or another's, is moved on every pass.
                    SchemaJSON::moveAside(url);
                }
                ::unlink(mine.c_str());
            }
            return 0;
        }));
    }
    for (int p = 0; p < processes; ++p) go.notify();
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);

    std::multiset<std::string> contents;
    // Every ".corrupt" name, numbered or not, is read back.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("settings.json.corrupt"))
            contents.insert(readFile(entry.path()));
    std::multiset<std::string> expected;
    for (int p = 0; p < processes; ++p)
        for (int r = 0; r < rounds; ++r) expected.insert(std::to_string(p) + ":" + std::to_string(r));
    // Equal multisets mean no moved file was overwritten or lost and none appears twice.
    EXPECT_EQ(contents, expected);
}

TEST(DocumentStoreTest, MissingFileStartsEmptyAndIsWrittenAtTheFirstSave) {
    TempDir dir;
    const fs::path url = dir / "Vexmoor" / "library.json";
    // The parent folder does not exist yet; neither the constructor nor reading the document
    // creates anything.
    DocumentStore<TestDocument> store(url);
    EXPECT_EQ(store.document(), TestDocument::empty());
    EXPECT_EQ(store.outcome(), DocumentLoadOutcome::created());
    EXPECT_FALSE(store.isReadOnly());
    EXPECT_FALSE(fs::exists(url));

    store.document().names.push_back("a/b");
    // The first save creates the folder and the file, and the outcome turns from created to
    // loaded.
    store.save();
    EXPECT_EQ(store.outcome(), DocumentLoadOutcome::loaded());
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(modeOf(url), 0600u);
    // Saves use the pretty encoding, so the file ends in a newline.
    EXPECT_EQ(readFile(url), SchemaJSON::encoded(store.document(), true));
    EXPECT_TRUE(readFile(url).ends_with("}\n"));
    // A fresh store reads back exactly what was saved.
    EXPECT_EQ(DocumentStore<TestDocument>(url).document(), store.document());
}

TEST(DocumentStoreTest, CorruptFileIsMovedAsideUnderTheNextFreeName) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    // Each round leaves the earlier broken files in place, so every new store moves its file to
    // the next free name.
    for (const char* expected : {"settings.json.corrupt", "settings.json.corrupt.2", "settings.json.corrupt.3"}) {
        SCOPED_TRACE(expected);
        writeFile(url, std::string("broken ") + expected);
        DocumentStore<TestDocument> store(url);
        EXPECT_EQ(store.outcome(), DocumentLoadOutcome::recoveredFromCorrupt(dir / expected));
        EXPECT_EQ(store.document(), TestDocument::empty());
        EXPECT_FALSE(store.isReadOnly());
        EXPECT_EQ(readFile(dir / expected), std::string("broken ") + expected);
    }
    // Later rounds never overwrote the first moved file.
    EXPECT_EQ(readFile(dir / "settings.json.corrupt"), "broken settings.json.corrupt");
}

TEST(DocumentStoreTest, NewerSchemaIsShownButNeverWritten) {
    struct Case {
        const char* name;
        std::string contents;
        TestDocument shown;
    };
    // A newer schema loads read-only whether or not its document decodes; one that does not decode
    // is shown as the empty document.
    const std::vector<Case> cases = {
        {"decodes", R"({"schema": 2, "names": ["Edit/Undo", "Transport"], "new": true})", kDocument},
        {"does not decode", R"({"schema": 3, "names": {"moved": "elsewhere"}})", TestDocument::empty()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path url = dir / "macros.json";
        writeFile(url, c.contents);
        DocumentStore<TestDocument> store(url);
        EXPECT_EQ(store.document(), c.shown);
        EXPECT_TRUE(store.isReadOnly());
        EXPECT_TRUE(store.outcome().as<DocumentLoadOutcome::NewerSchema>());

        // save refuses with the read-only error naming the file.
        EXPECT_EQ(readOnlyPathOf([&] { store.save(); }), url.string());
        // update runs its body on the in-memory document before the refused save throws.
        EXPECT_THROW(store.update([](TestDocument& d) { d.names.push_back("changed"); }), PersistenceError);
        EXPECT_EQ(store.document().names.back(), "changed");  // kept in memory
        EXPECT_EQ(readFile(url), c.contents);
        // No temporary or moved file is left beside the document.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"macros.json"});
    }
}

TEST(DocumentStoreTest, UnreadableFileMakesTheStoreReadOnly) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    writeFile(url, R"({"schema": 1, "names": ["mine"]})");
    ::chmod(url.c_str(), 0);  // for a test run that is not root
    // Each failed check returns its own code, 2 to 4, or 0 when save did not throw, so only the
    // expected path returns 1.
    ChildProcess child([&] {
        dropPrivileges();
        DocumentStore<TestDocument> store(url);
        if (store.outcome() != DocumentLoadOutcome::unreadable(EACCES)) return 2;
        if (!store.isReadOnly() || !(store.document() == TestDocument::empty())) return 3;
        try {
            store.save();
        } catch (const PersistenceError& e) {
            return e == PersistenceError::readOnly(url.string()) ? 1 : 4;
        }
        return 0;
    });
    // The child's exit code reports which check, if any, failed.
    EXPECT_EQ(child.wait(), 1);
    ::chmod(url.c_str(), 0600);
    EXPECT_EQ(readFile(url), R"({"schema": 1, "names": ["mine"]})");
}

TEST(DocumentStoreTest, UpdateSavesUnlessTheBodyThrows) {
    TempDir dir;
    const fs::path url = dir / "chains.json";
    DocumentStore<TestDocument> store(url);
    // A body that throws keeps its change in memory but skips the save, so no file appears and the
    // outcome stays created.
    EXPECT_THROW(store.update([](TestDocument& d) {
        d.names.push_back("half done");
        throw std::runtime_error("changed my mind");
    }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(url));
    EXPECT_EQ(store.outcome(), DocumentLoadOutcome::created());

    // A body that returns normally is followed by a save.
    store.update([](TestDocument& d) { d.names = {"x"}; });
    EXPECT_EQ(DocumentStore<TestDocument>(url).document().names, std::vector<std::string>{"x"});
}

TEST(DocumentStoreTest, FailedSaveKeepsTheOutcomeAndTheChange) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    writeFile(url, "not json");
    DocumentStore<TestDocument> store(url);
    ASSERT_EQ(store.outcome(), DocumentLoadOutcome::recoveredFromCorrupt(dir / "settings.json.corrupt"));
    fs::create_directory(url);  // the save's rename now fails
    store.document().names = {"kept"};
    // The error names the failing step, rename.
    const auto error = ioErrorOf([&] { store.save(); });
    EXPECT_EQ(error.operation, "rename");
    // A failed save leaves the outcome as it was rather than setting it to loaded, and keeps the
    // change in memory.
    EXPECT_EQ(store.outcome(), DocumentLoadOutcome::recoveredFromCorrupt(dir / "settings.json.corrupt"));
    EXPECT_EQ(store.document().names, std::vector<std::string>{"kept"});
}

TEST(DocumentLoadOutcomeTest, ReadOnlyExactlyForNewerAndUnreadable) {
    // Only a newer schema or an unreadable file makes an outcome read-only.
    const std::vector<std::pair<DocumentLoadOutcome, bool>> cases = {
        {DocumentLoadOutcome::loaded(), false},
        {DocumentLoadOutcome::created(), false},
        {DocumentLoadOutcome::recoveredFromCorrupt(std::nullopt), false},
        {DocumentLoadOutcome::newerSchema(2), true},
        {DocumentLoadOutcome::unreadable(EACCES), true},
    };
    // Outcomes are hashable, so equal ones collapse in the set.
    std::unordered_set<DocumentLoadOutcome> distinct;
    for (const auto& [outcome, readOnly] : cases) {
        EXPECT_EQ(outcome.isReadOnly(), readOnly);
        distinct.insert(outcome);
    }
    distinct.insert(DocumentLoadOutcome::newerSchema(2));
    distinct.insert(DocumentLoadOutcome::newerSchema(3));
    // The repeated newerSchema(2) is a duplicate while newerSchema(3) differs by its number, so
    // five cases give six distinct values.
    EXPECT_EQ(distinct.size(), cases.size() + 1);
}

}  // namespace
}  // namespace vexmoor
