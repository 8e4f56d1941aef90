/*
 * These tests cover exporting and importing profiles through the engine. Export writes an
 * owner-only file and, on request, keeps only the newest usage events. Import first checks size,
 * type and schema. It then installs settings and macros together, reloads them and sends one
 * change notice. Unacceptable files leave settings and notices untouched, and a failed install
 * still reloads and notifies before it throws.
 */
#include "kit/EngineRig.hpp"

#include "PaletteCore/Persistence/FileIO.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/Profile.hpp"

#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

TEST(PaletteEngineProfilesTest, ExportKeepsTheNewestEventsPrivately) {
    EngineRig rig;
    {
        // Writes 20,500 event lines numbered 0 to 20,499 before start, so the engine finds them in
        // its usage log.
        std::ofstream log(rig.services.home.paths().root / "usage-events.jsonl");
        for (int i = 0; i < 20500; ++i) log << "{\"n\":" << i << "}\n";
    }
    auto& engine = rig.start();
    const TempDir out;
    // true includes the usage events and false leaves them out.
    engine.exportProfile(out / "with.json", true);
    engine.exportProfile(out / "without.json", false);

    struct stat info {};
    ASSERT_EQ(::stat((out / "with.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const Profile with = Profile::decode(fileio::readWholeFile(out / "with.json").data);
    ASSERT_TRUE(with.usageEvents.has_value());
    // Only the newest 20,000 are kept, events 500 to 20,499, so the last is 20,499.
    ASSERT_EQ(with.usageEvents->size(), 20000u);
    EXPECT_EQ(with.usageEvents->back().toJson(), Json::parse("{\"n\":20499}"));
    EXPECT_FALSE(Profile::decode(fileio::readWholeFile(out / "without.json").data).usageEvents.has_value());
}

TEST(PaletteEngineProfilesTest, ImportInstallsReopensAndNotifiesOnce) {
    EngineRig rig;
    auto& engine = rig.start();
    Profile profile;
    profile.settings.palette.rows = 13;
    profile.macros.push_back(UserMacro{.id = UUID::random(), .name = "m", .steps = {}});
    const TempDir in;
    // Writes the encoded profile in one step, owner-only.
    AtomicFile::write(profile.encoded(), in / "p.json", 0600);
    rig.changes.clear();

    engine.importProfile(in / "p.json");
    EXPECT_EQ(engine.settings().palette.rows, 13);
    EXPECT_EQ(engine.macros(), profile.macros);
    EXPECT_EQ(DocumentStore<Settings>(rig.services.home.paths().settings()).document().palette.rows, 13);
    ASSERT_EQ(rig.changes.size(), 1u);
    // The one notice carries the settings, library and content flags together.
    EXPECT_TRUE(rig.changes.front().contains(EngineChange::settings() | EngineChange::library() |
                                             EngineChange::content()));
}

TEST(PaletteEngineProfilesTest, UnacceptableFilesChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // Each case must throw and change nothing: the settings bytes, the in-memory row count and the
    // recorded changes.
    const std::vector<Case> cases = {
        {"newer schema", [](const fs::path& f) { std::ofstream(f) << "{\"schema\": 2}\n"; }},
        {"not a profile", [](const fs::path& f) { std::ofstream(f) << "[1, 2]\n"; }},
        {"missing", [](const fs::path&) {}},
        // Opened without waiting for a writer.
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        auto& engine = rig.start();
        // A known value of 7 shows afterwards that nothing was installed.
        engine.updateSettings([](Settings& s) { s.palette.rows = 7; });
        const std::string before = fileio::readWholeFile(rig.services.home.paths().settings()).data;
        rig.changes.clear();
        const TempDir in;
        c.make(in / "p.json");
        EXPECT_ANY_THROW(engine.importProfile(in / "p.json"));
        EXPECT_EQ(fileio::readWholeFile(rig.services.home.paths().settings()).data, before);
        EXPECT_EQ(engine.settings().palette.rows, 7);
        EXPECT_TRUE(rig.changes.empty());
    }
}

// Refused before it is read into memory; a sparse file costs no disk.
TEST(PaletteEngineProfilesTest, AFileAbove64MiBIsRefusedUnread) {
    EngineRig rig;
    auto& engine = rig.start();
    const TempDir in;
    std::ofstream(in / "p.json") << "{}";
    // The sparse file is 64 MiB plus one byte, 67,108,865 bytes. Import must refuse it with an IO
    // error of EFBIG before reading it.
    fs::resize_file(in / "p.json", 64 * 1024 * 1024 + 1);
    try {
        engine.importProfile(in / "p.json");
        FAIL() << "a file of 64 MiB and a byte";
    } catch (const PersistenceError& error) {
        const auto* io = error.as<PersistenceError::IO>();
        ASSERT_NE(io, nullptr) << error.what();
        EXPECT_EQ(io->errorNumber, EFBIG);
    }
}

TEST(PaletteEngineProfilesTest, AFailedInstallStillReloadsAndNotifiesThenThrows) {
    EngineRig rig;
    // A settings file with a schema the engine cannot replace makes the install fail and leaves
    // those bytes in place.
    const std::string newer = "{\"schema\": 99}\n";
    std::ofstream(rig.services.home.paths().settings(), std::ios::binary) << newer;
    auto& engine = rig.start();
    Profile profile;
    profile.macros.push_back(UserMacro{.id = UUID::random(), .name = "m", .steps = {}});
    const TempDir in;
    AtomicFile::write(profile.encoded(), in / "p.json", 0600);
    rig.changes.clear();

    EXPECT_THROW(engine.importProfile(in / "p.json"), PersistenceError);
    EXPECT_EQ(fileio::readWholeFile(rig.services.home.paths().settings()).data, newer);
    // The macros are not installed either, yet exactly one change notice is sent.
    EXPECT_TRUE(engine.macros().empty()) << "all or nothing";
    EXPECT_EQ(rig.changes.size(), 1u);
}

TEST(PaletteEngineProfilesTest, ClearingDropsALearningLoadStillOnItsWay) {
    EngineRig rig;
    auto& engine = rig.start();
    // The learning load is still pending when clearLearning runs. After settle the model is
    // default, so the load's late result was dropped.
    engine.loadLearning();
    engine.clearLearning();
    rig.settle();
    EXPECT_EQ(engine.learning(), LearningModel());
}

}  // namespace
}  // namespace vexmoor
