/*
 * Tests how the engine keeps macros, plugin chains, settings and the library in step with their
 * files. Saves replace by id or append, deleting an unknown id throws, and notices fire only for
 * real changes. A refused or read-only save leaves memory, files and the hot key as they were.
 * Documents that cannot be read at start are named, logged and kept. Macro recording names blank
 * macros and notifies at start, at each step and at the end. DocumentsRig starts the engine in its
 * constructor and clears the change log, so each test counts only its own notices. Files are
 * compared as raw bytes and reloaded through DocumentStore to check that they match memory.
 */
#include "kit/EngineRig.hpp"
#include "kit/LogLines.hpp"

#include "PaletteCore/Engine/EngineError.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteCore/Persistence/FileIO.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace vexmoor {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Returns the file's raw bytes, so a comparison catches any rewrite, even of the same content.
std::string contents(const fs::path& file) { return fileio::readWholeFile(file).data; }

// A random id makes every call a distinct macro, so saving two of them appends rather than
// replaces.
UserMacro macroNamed(std::string name) {
    return UserMacro{.id = UUID::random(), .name = std::move(name),
                     .steps = {MacroStep::item(ItemRef::command("Edit", "Undo"), 1)}};
}

PluginChain chainNamed(std::string name) { return PluginChain{.id = UUID::random(), .name = std::move(name), .uids = {"A"}}; }

struct DocumentsRig : EngineRig {
    PaletteEngine& engine;
    // The base rig is built before the reference is bound to the engine that start() returns; the
    // change log is then cleared so start's own notices are not counted.
    DocumentsRig() : engine(start()) { changes.clear(); }
};

// Three saves give three content notices; deleting the macro, saving the chain and deleting it
// give three more, six in all.
TEST(PaletteEngineDocumentsTest, SavingReplacesInPlaceOrAppendsAndDeletingRemovesEveryCopy) {
    DocumentsRig rig;
    auto first = macroNamed("one");
    const auto second = macroNamed("two");
    rig.engine.saveMacro(first);
    rig.engine.saveMacro(second);
    first.name = "one again";
    rig.engine.saveMacro(first);
    ASSERT_EQ(rig.engine.macros().size(), 2u);
    EXPECT_EQ(rig.engine.macros()[0].name, "one again") << "a known id keeps its place";
    EXPECT_EQ(DocumentStore<MacrosDocument>(rig.services.home.paths().macros()).document().macros,
              rig.engine.macros());
    EXPECT_EQ(rig.notices(EngineChange::content()), 3);

    rig.engine.deleteMacro(first.id);
    EXPECT_EQ(rig.engine.macros(), std::vector<UserMacro>{second});
    const auto chain = chainNamed("c");
    rig.engine.saveChain(chain);
    rig.engine.deleteChain(chain.id);
    EXPECT_TRUE(rig.engine.chains().empty());
    EXPECT_EQ(rig.notices(EngineChange::content()), 6);
}

TEST(PaletteEngineDocumentsTest, DeletingAnUnknownIdThrowsNotFoundAndTouchesNothing) {
    DocumentsRig rig;
    rig.engine.saveChain(chainNamed("kept"));
    rig.engine.saveMacro(macroNamed("kept"));
    rig.changes.clear();
    // The files are removed so that any save would recreate them; their absence after the throwing
    // deletes shows that nothing was written.
    fs::remove(rig.services.home.paths().chains());
    fs::remove(rig.services.home.paths().macros());

    EXPECT_THROW(rig.engine.deleteChain(UUID::random()), EngineError);
    EXPECT_THROW(rig.engine.deleteMacro(UUID::random()), EngineError);
    EXPECT_FALSE(fs::exists(rig.services.home.paths().chains())) << "nothing saved";
    EXPECT_FALSE(fs::exists(rig.services.home.paths().macros()));
    EXPECT_TRUE(rig.changes.empty());
}

// An update that changes nothing still writes the settings file but sends no notice; the library's
// no-op update sends no notice either.
TEST(PaletteEngineDocumentsTest, SettingsAndLibraryReactOnlyToRealChanges) {
    DocumentsRig rig;
    fs::remove(rig.services.home.paths().settings());
    rig.engine.updateSettings([](Settings&) {});
    EXPECT_TRUE(fs::exists(rig.services.home.paths().settings())) << "saved even when unchanged";
    EXPECT_EQ(rig.notices(EngineChange::settings()), 0);

    rig.engine.updateSettings([](Settings& s) { s.palette.rows = 12; });
    EXPECT_EQ(rig.notices(EngineChange::settings()), 1);
    rig.engine.updateLibrary([](Library&) {});
    EXPECT_EQ(rig.notices(EngineChange::library()), 0);
    rig.engine.updateLibrary([](Library& l) { l.favorites.push_back(ItemRef::command("Edit", "Undo")); });
    EXPECT_EQ(rig.notices(EngineChange::library()), 1);
}

// A save the disk refuses (a read-only folder, a full disk): the engine
// keeps what the files hold, notifies nothing, re-registers no hot key and
// throws the save's error; the next write that can be saved goes through.
TEST(PaletteEngineDocumentsTest, ARefusedSaveLeavesTheEngineAsItsFilesHoldIt) {
    // Each case makes one write that must fail; the rig first saves a macro, a chain and a
    // favourite so that every file exists and the deletions have something to remove.
    struct Case {
        const char* name;
        std::function<void(PaletteEngine&, const UserMacro&, const PluginChain&)> write;
    };
    const Case cases[] = {
        {"settings",
         [](PaletteEngine& e, auto&, auto&) {
             e.updateSettings([](Settings& s) { s.hotkey = KeyCombo{35, KeyModifiers::command()}; });
         }},
        {"library",
         [](PaletteEngine& e, auto&, auto&) {
             e.updateLibrary([](Library& l) { l.hidden.push_back(Library::HiddenEntry::category("Edit")); });
         }},
        {"new macro", [](PaletteEngine& e, auto&, auto&) { e.saveMacro(macroNamed("new")); }},
        {"changed macro",
         [](PaletteEngine& e, const UserMacro& m, auto&) {
             UserMacro changed = m;
             changed.name = "renamed";
             e.saveMacro(changed);
         }},
        {"deleted macro", [](PaletteEngine& e, const UserMacro& m, auto&) { e.deleteMacro(m.id); }},
        {"new chain", [](PaletteEngine& e, auto&, auto&) { e.saveChain(chainNamed("new")); }},
        {"deleted chain", [](PaletteEngine& e, auto&, const PluginChain& c) { e.deleteChain(c.id); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentsRig rig;
        const UserMacro macro = macroNamed("kept");
        const PluginChain chain = chainNamed("kept");
        rig.engine.saveMacro(macro);
        rig.engine.saveChain(chain);
        rig.engine.updateLibrary([](Library& l) { l.favorites.push_back(ItemRef::command("Edit", "Undo")); });
        rig.settle();
        const AppPaths paths = rig.services.home.paths();
        const std::vector<fs::path> files = {paths.settings(), paths.library(), paths.macros(), paths.chains()};
        std::vector<std::string> stored;
        // Raw bytes of all four files are kept so they can be checked unchanged after the refused
        // write.
        for (const auto& file : files) stored.push_back(contents(file));
        const Settings settings = rig.engine.settings();
        const Library library = rig.engine.library();
        const auto macros = rig.engine.macros();
        const auto chains = rig.engine.chains();
        rig.changes.clear();
        // Events are cleared so that hot-key registrations made during set-up do not count.
        rig.services.events->clear();
        // Every write under the root fails with ENOSPC, the errno for a device with no space left.
        rig.services.writer.refuse(paths.root, ENOSPC);

        try {
            c.write(rig.engine, macro, chain);
            // Reached only if the write did not throw.
            ADD_FAILURE() << "no error";
        } catch (const PersistenceError& error) {
            ASSERT_NE(error.as<PersistenceError::IO>(), nullptr);
            EXPECT_EQ(error.as<PersistenceError::IO>()->errorNumber, ENOSPC);
        }
        rig.settle();
        EXPECT_EQ(rig.engine.settings(), settings);
        EXPECT_EQ(rig.engine.library(), library);
        EXPECT_EQ(rig.engine.macros(), macros);
        EXPECT_EQ(rig.engine.chains(), chains);
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(contents(files[i]), stored[i]) << files[i];
        EXPECT_TRUE(rig.changes.empty());
        EXPECT_EQ(rig.services.events->events(), std::vector<std::string>{}) << "no hot key registered again";

        // Once writes are allowed again, the same write goes through and every file reloads equal
        // to what the engine holds.
        rig.services.writer.allowAll();
        c.write(rig.engine, macro, chain);
        EXPECT_FALSE(rig.changes.empty());
        EXPECT_EQ(DocumentStore<Settings>(paths.settings()).document(), rig.engine.settings());
        EXPECT_EQ(DocumentStore<Library>(paths.library()).document(), rig.engine.library());
        EXPECT_EQ(DocumentStore<MacrosDocument>(paths.macros()).document().macros, rig.engine.macros());
        EXPECT_EQ(DocumentStore<ChainsDocument>(paths.chains()).document().chains, rig.engine.chains());
    }
}

// A store of a newer schema is read-only: the edit is refused as a failed
// save is, and the file stays byte for byte.
TEST(PaletteEngineDocumentsTest, AReadOnlyStoreRefusesTheEdit) {
    // The file carries schema 99 and is loaded read-only: its rows of 5 are kept, the edit throws,
    // no notice is sent and the file keeps every byte.
    EngineRig rig;
    const auto settingsFile = rig.services.home.paths().settings();
    const std::string newer = "{\"schema\": 99, \"palette\": {\"rows\": 5}}\n";
    std::ofstream(settingsFile, std::ios::binary) << newer;
    auto& engine = rig.start();
    rig.changes.clear();

    EXPECT_THROW(engine.updateSettings([](Settings& s) { s.palette.rows = 11; }), PersistenceError);
    EXPECT_EQ(engine.settings().palette.rows, 5);
    EXPECT_EQ(rig.notices(EngineChange::settings()), 0);
    EXPECT_EQ(contents(settingsFile), newer);
}

// Documents that cannot be taken in (a FIFO, 2 GiB of zeros) are logged
// and named in one error toast at start; each stays as it is, and the
// store in front of it refuses to save over it.
TEST(PaletteEngineDocumentsTest, RefusedDocumentsAreNamedAtStartAndKept) {
    EngineRig rig;
    const auto& paths = rig.services.home.paths();
    makeFifo(paths.macros());
    // Written sparse, so the 2 GiB file takes little real disk space.
    writeSparseFile(paths.usageEvents(), "", std::uint64_t{2} << 30);
    LogCapture caught;
    // Opening the FIFO for reading would wait for a writer, so start must return without one.
    ASSERT_TRUE(returnsWithoutAWriter(paths.macros(), [&] { rig.start(); })) << "the start waited for a writer";

    const auto toast = rig.presenter->toast(Toast::documentsID);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->kind, Toast::Kind::error);
    EXPECT_EQ(toast->text,
              "Vexmoor could not read the macros: something other than a plain file stands in its place. The file "
              "stays as it is, and changes to it are not saved.\n"
              "Vexmoor could not read what the palette learned: its file is far larger than it could ever be. The "
              "file stays as it is, and changes to it are not saved.");
    // Each refusal is logged once: the usage log's by the store that reads it.
    EXPECT_EQ(logLines(caught, "engine"),
              std::vector<std::string>{paths.macros().string() +
                                       " not read (not a regular file): left as it is, read-only"});
    // The usage log's refusal is logged under "learning" by the store that reads it, not a second
    // time under "engine".
    EXPECT_EQ(logLines(caught, "learning"),
              std::vector<std::string>{"usage log unreadable: usage-events.jsonl larger than any such file could be"});

    // The store in front of the FIFO refuses to save; the FIFO and the large file stay as they
    // were.
    EXPECT_THROW(rig.engine->saveMacro(macroNamed("new")), PersistenceError);
    EXPECT_EQ(fs::status(paths.macros()).type(), fs::file_type::fifo);
    EXPECT_EQ(fs::file_size(paths.usageEvents()), std::uint64_t{2} << 30);
}

// With four macros saved, a name of only spaces and a newline becomes "Macro 5"; start, the one
// step and the end each send one recording notice.
TEST(PaletteEngineRecordingTest, ABlankNameBecomesTheNextMacroNumber) {
    DocumentsRig rig;
    for (int i = 0; i < 4; ++i) rig.engine.saveMacro(macroNamed("m" + std::to_string(i)));
    rig.changes.clear();

    rig.engine.startMacroRecording();
    rig.engine.recordStep(MacroStep::item(ItemRef::command("Edit", "Redo"), 2));
    const auto saved = rig.engine.finishMacroRecording("  \n");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->name, "Macro 5");
    EXPECT_EQ(saved->steps, std::vector{MacroStep::item(ItemRef::command("Edit", "Redo"), 2)});
    EXPECT_EQ(rig.engine.macros().back(), *saved);
    EXPECT_FALSE(rig.engine.recordingSteps().has_value());
    EXPECT_EQ(rig.notices(EngineChange::recording()), 3) << "start, the step, the end";
}

// Cancel, finish and recordStep do nothing and send no notices while no recording runs; a
// recording finished with no steps saves nothing and sends only its start and end notices.
TEST(PaletteEngineRecordingTest, NothingRecordedSavesNothingAndIdleCallsAreSilent) {
    DocumentsRig rig;
    rig.engine.cancelMacroRecording();
    EXPECT_FALSE(rig.engine.finishMacroRecording("x").has_value());
    rig.engine.recordStep(MacroStep::item(ItemRef::command("Edit", "Redo"), 1));
    EXPECT_EQ(rig.notices(EngineChange::recording()), 0);

    rig.engine.startMacroRecording();
    EXPECT_FALSE(rig.engine.finishMacroRecording("named").has_value());
    EXPECT_TRUE(rig.engine.macros().empty());
    EXPECT_EQ(rig.notices(EngineChange::recording()), 2);
}

}  // namespace
}  // namespace vexmoor
