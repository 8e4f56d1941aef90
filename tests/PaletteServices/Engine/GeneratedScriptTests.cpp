/*
 * Tests the GeneratedScript helpers that choose which catalog commands go into a generated script,
 * build its manifest and decide whether an installed script must be replaced, plus
 * isPermissionDenied. A five-command catalog feeds the selection tests. The ids from
 * hiddenCommandIDs feed visibleCommands, and commandsByKey feeds hotCommandIDs together with a
 * LearningModel built from usage events. The outdated check compares a script read back from disk
 * against a fingerprint of the visible commands, the script revision and the wanted slot-viewer
 * setting.
 */
#include "PaletteCore/Persistence/AtomicFile.hpp"
#include "PaletteCore/Persistence/PersistenceError.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/Engine/PermissionDenied.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace vexmoor {
namespace {

// Two entries share id 3, so tests can see which entry wins when an id repeats.
Catalog catalog() {
    return {.commands = {Command::make(0, {"Edit", "Undo"}, "Undo", {}),
                         Command::make(1, {"Edit", "Redo"}, "Redo", {}),
                         Command::make(2, {"Devices", "MIDI Remote Manager"}, "MIDI Remote Manager", {}),
                         Command::make(3, {"Transport", "Start"}, "Start", {}),
                         Command::make(3, {"Transport", "Stop"}, "Stop", {})}};
}

// Hiding the "Devices" category would cover id 2, yet the expected hidden set is only {1, 3}. The
// remote manager command stays visible under a hidden category. The item entry hides Redo (id 1),
// and the "Transport" category hides both id-3 entries.
TEST(GeneratedScriptTest, HiddenCommandsSpareTheRemoteManager) {
    Library library;
    library.hidden = {Library::HiddenEntry::category("Devices"), Library::HiddenEntry::item(ItemRef::command("Edit", "Redo")),
                      Library::HiddenEntry::category("Transport")};
    const auto hidden = GeneratedScript::hiddenCommandIDs(catalog(), library);
    EXPECT_EQ(hidden, (std::unordered_set<std::int64_t>{1, 3}));
    // With ids 1 and 3 hidden, only ids 0 and 2 remain, each with one key.
    EXPECT_EQ(GeneratedScript::visibleCommands(catalog(), hidden),
              (CommandIdMap{{0, {"Edit", "Undo"}}, {2, {"Devices", "MIDI Remote Manager"}}}));
    // The first command of an id supplies its key.
    EXPECT_EQ(GeneratedScript::visibleCommands(catalog(), {}).at(3), (CommandKey{"Transport", "Start"}));
}

// The counts are Start 5, plugin 4, "Edit/Gone" 3 and Undo 2. The expected result is [3, 0]. The
// plugin is not a command, "Edit/Gone" is not in the catalog, and the two left come in count
// order: Start (5) before Undo (2).
TEST(GeneratedScriptTest, HotCandidatesAreLearnedCommandsStillInTheCatalog) {
    std::vector<UsageEvent> events;
    // Appends the events with consecutive seq numbers from 1, all at the same instant and with an
    // unknown context, so only the counts set items apart.
    const auto run = [&](ItemRef item, int times) {
        for (int i = 0; i < times; ++i)
            events.push_back({.seq = static_cast<std::int64_t>(events.size()) + 1,
                              .t = Date(std::chrono::seconds(1'700'000'000)),
                              .item = item,
                              .ctx = UsageContext::unknown()});
    };
    run(ItemRef::command("Transport", "Start"), 5);
    run(ItemRef::plugin("ABCD"), 4);
    run(ItemRef::command("Edit", "Gone"), 3);
    run(ItemRef::command("Edit", "Undo"), 2);
    const LearningModel learning(events);
    EXPECT_EQ(GeneratedScript::hotCommandIDs(learning, GeneratedScript::commandsByKey(catalog())),
              (std::vector<std::int64_t>{3, 0}));
}

TEST(GeneratedScriptTest, TheManifestNamesTheTargetsVersion) {
    CatalogTarget target{.product = CubaseProduct::nuendo, .majorVersion = 13};
    const CommandIdMap commands{{0, {"Edit", "Undo"}}};
    // The instant lies 500 ms past a whole second, so createdAt equal to floorToSecond(now) shows
    // that the manifest drops the fraction.
    const Date now = Date(std::chrono::milliseconds(1'700'000'000'500));
    auto manifest = GeneratedScript::manifest(commands, target, now);
    // With no full version string set on the target, the manifest's version is the major version
    // alone.
    EXPECT_EQ(manifest.cubaseVersion, "13");
    EXPECT_EQ(manifest.hash, CatalogFingerprint::make(commands));
    // Protocol 2, script revision 3 and bank size 128 come out fixed for this input.
    EXPECT_EQ((std::tuple{manifest.proto, manifest.scriptRev, manifest.bankSize}), (std::tuple{2, 3, 128}));
    EXPECT_EQ(manifest.createdAt, floorToSecond(now));
    target.version = "13.0.41";
    EXPECT_EQ(GeneratedScript::manifest(commands, target, now).cubaseVersion, "13.0.41");
}

// Each case gives the installed script, the wanted slot-viewer setting and the expected verdict. A
// hash differing only in letter case still matches, and hotHash plays no part. A missing or
// different hash is outdated, and so is a missing revision or one below 3; revision 4 is not. A
// slot-viewer flag that differs from the wanted one, or is unknown, is also outdated.
TEST(GeneratedScriptTest, OutdatedRuleInItsOrder) {
    const CommandIdMap visible{{0, {"Edit", "Undo"}}};
    const auto hash = CatalogFingerprint::make(visible);
    std::string upper = hash;
    // An upper-case copy of the fingerprint checks that the hash comparison ignores case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const InstalledScript current{.hash = hash, .hotHash = "anything", .scriptRev = 3, .slotViewers = true};
    const struct {
        const char* label;
        std::optional<InstalledScript> installed;
        bool slotViewers;
        bool outdated;
    } cases[] = {
        {"current", current, true, false},
        {"hash in upper case", InstalledScript{.hash = upper, .scriptRev = 3, .slotViewers = true}, true, false},
        {"no script", std::nullopt, true, true},
        {"no hash", InstalledScript{.scriptRev = 3, .slotViewers = true}, true, true},
        {"other commands", InstalledScript{.hash = "00000000", .scriptRev = 3, .slotViewers = true}, true, true},
        {"revision 2", InstalledScript{.hash = hash, .scriptRev = 2, .slotViewers = true}, true, true},
        {"revision 4", InstalledScript{.hash = hash, .scriptRev = 4, .slotViewers = true}, true, false},
        {"no revision", InstalledScript{.hash = hash, .slotViewers = true}, true, true},
        {"slot viewers off", current, false, true},
        {"slot viewers unknown", InstalledScript{.hash = hash, .scriptRev = 3}, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneratedScript::isOutdated(c.installed, visible, c.slotViewers), c.outdated) << c.label;
}

// Only EACCES and EPERM count, whether they come from PersistenceError::io or a filesystem_error.
// EROFS, ENOSPC, readOnly and a runtime_error whose text says "permission denied" do not, so the
// message text alone never decides.
TEST(PermissionDeniedTest, RefusalsOfTheWriterOrTheFolders) {
    // Builds the kind of filesystem_error that create_directories raises, with the errno in the
    // generic category.
    const auto folderError = [](int e) {
        return std::filesystem::filesystem_error("create_directories", "/x", std::error_code(e, std::generic_category()));
    };
    EXPECT_TRUE(isPermissionDenied(PersistenceError::io("open", "/x", EACCES)));
    EXPECT_TRUE(isPermissionDenied(PersistenceError::io("rename", "/x", EPERM)));
    EXPECT_TRUE(isPermissionDenied(folderError(EACCES)));
    EXPECT_TRUE(isPermissionDenied(folderError(EPERM)));
    EXPECT_FALSE(isPermissionDenied(PersistenceError::io("open", "/x", EROFS)));
    EXPECT_FALSE(isPermissionDenied(PersistenceError::io("write", "/x", ENOSPC)));
    EXPECT_FALSE(isPermissionDenied(PersistenceError::readOnly("/x")));
    EXPECT_FALSE(isPermissionDenied(folderError(EROFS)));
    EXPECT_FALSE(isPermissionDenied(std::runtime_error("permission denied")));
    // The check also accepts an exception_ptr. An empty one answers false rather than being
    // rethrown.
    EXPECT_TRUE(isPermissionDenied(std::make_exception_ptr(PersistenceError::io("open", "/x", EACCES))));
    EXPECT_FALSE(isPermissionDenied(std::exception_ptr()));
}

}  // namespace
}  // namespace vexmoor
