#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"

#include "PersistenceTestSupport.hpp"
#include "TestDocument.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace vexmoor::test;
using Clock = std::chrono::steady_clock;

// Big enough that a save takes a while to write and flush.
TestDocument documentOf(const std::string& prefix) {
    TestDocument document;
    for (int i = 0; i < 8000; ++i) document.names.push_back(prefix + " command number " + std::to_string(i));
    return document;
}

// Kills a process that is saving a document at points spread over the
// whole save; afterwards the file must hold the old or the new document,
// byte for byte.
TEST(CrashSafetyTest, AKilledSaveLeavesTheOldOrTheNewDocument) {
    TempDir dir;
    const fs::path url = dir / "settings.json";
    const TestDocument oldDocument = documentOf("old"), newDocument = documentOf("new");
    const std::string oldText = SchemaJSON::encoded(oldDocument, true);
    const std::string newText = SchemaJSON::encoded(newDocument, true);

    // How long one save takes here, to spread the kills over it.
    const auto started = Clock::now();
    for (int i = 0; i < 3; ++i) SchemaJSON::write(newDocument, url, true);
    const auto saveTime = std::max<Clock::duration>((Clock::now() - started) / 3, std::chrono::microseconds(200));
    // A few seconds at most, however slow the disk.
    const int rounds = static_cast<int>(std::clamp<std::int64_t>(std::chrono::seconds(2) / saveTime, 20, 60));

    // The store is opened once; each forked writer inherits it and saves.
    SchemaJSON::write(oldDocument, url, true);
    DocumentStore<TestDocument> store(url);
    ASSERT_EQ(store.outcome(), DocumentLoadOutcome::loaded());
    store.document() = newDocument;

    std::mt19937 random(20260214);
    int sawOld = 0, sawNew = 0, leftTemporary = 0;
    for (int round = 0; round < rounds; ++round) {
        AtomicFile::write(oldText, url, 0600);
        ProcessSignal ready, saved;
        ChildProcess writer([&] {
            ready.notify();
            store.save();
            saved.notify();
            ::pause();  // so the kill always finds it alive
            return 0;
        });
        ready.wait();
        if (round == rounds - 1) {
            // A loaded machine can stretch the saves past the sweep; the
            // last round always kills after the save.
            saved.wait();
        } else {
            // Sweep from "before the save" to "after it", with jitter.
            const double at = (round + std::uniform_real_distribution<double>(0, 1)(random)) / rounds * 1.3;
            std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(saveTime * at));
        }
        writer.kill(SIGKILL);
        EXPECT_EQ(writer.wait(), 128 + SIGKILL);

        const std::string text = readFile(url);
        ASSERT_TRUE(text == oldText || text == newText) << "round " << round << ": " << text.size() << " bytes";
        (text == oldText ? sawOld : sawNew)++;
        // A temporary file may stay after a kill; it never takes the
        // document's place.
        for (const auto& name : namesIn(dir.path()))
            if (name != "settings.json") {
                EXPECT_TRUE(name.starts_with(".settings.json.") && name.ends_with(".tmp")) << name;
                fs::remove(dir / name);
                ++leftTemporary;
            }
    }
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    RecordProperty("rounds", rounds);
    RecordProperty("killedMidWrite", leftTemporary);
}

}  // namespace
}  // namespace vexmoor
