/*
 * Exercises CatalogPipeline::load. It builds a command catalog for one Cubase product and version
 * from Cubase's preference files, and keeps beside it a registry of stable ids, a catalog cache,
 * per-fingerprint manifests and a search snapshot. The fixture installs sample preferences in a
 * temporary home, pins the date and captures the catalog log. A first load parses the sources and
 * writes those files, and later loads reuse the cache while the sources stay unchanged. Tests
 * cover stale sources, fallbacks, bounded reads, registry recovery and cross-process locking.
 */
#include "PaletteCore/CLI/SearchSnapshot.hpp"
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/CubaseFieldLimit.hpp"
#include "PaletteCore/Persistence/FileIdentity.hpp"
#include "PaletteCore/Persistence/FileLock.hpp"
#include "PaletteServices/Accessibility/AccessibilityPermission.hpp"
#include "PaletteServices/Engine/CatalogPipeline.hpp"
#include "kit/EngineHome.hpp"
#include "kit/LogLines.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::writeFile;

const CommandKey undo{"Edit", "Undo"};

// Linear search by key; returns nullopt when the catalog has no such command.
std::optional<std::int64_t> idOf(const Catalog& catalog, const CommandKey& key) {
    for (const auto& command : catalog.commands)
        if (command.key == key) return command.id;
    return std::nullopt;
}

class CatalogPipelineTest : public ::testing::Test {
protected:
    // Every test loads through this, with the fixture's target, paths, listing and date. Only
    // forceParse, the fallback catalog and the installed-script path vary.
    CatalogBuild load(bool forceParse = false, std::optional<Catalog> fallback = std::nullopt,
                      std::optional<fs::path> script = std::nullopt) {
        return CatalogPipeline::load(target, home.paths(), listing, fallback, forceParse, script, now);
    }
    const AppPaths& paths() const { return home.paths(); }
    // Cache file for product "cubase" and version "14", matching target; logs name it
    // catalog-cache-cubase-14.json.
    fs::path cache() const { return paths().catalogCache("cubase", "14"); }
    fs::path registry() const { return paths().registry("cubase"); }
    // Captured lines of the catalog log at the default level; tests that need info lines pass the
    // level explicitly.
    std::vector<std::string> errors() const { return test::logLines(log, "catalog"); }

    test::EngineHome home;
    fs::path preferences = home.installPreferences();
    CatalogTarget target{.product = CubaseProduct::cubase, .majorVersion = 14, .preferencesDirectory = preferences};
    FileSystemDirectoryListing listing;
    // Floored to whole seconds so it can equal dates read back at second precision, such as the
    // cache file's modification time.
    Date now = floorToSecond(Date(std::chrono::seconds(1'717'000'000)));
    test::LogCapture log;
};

// The first load parses (fromCache is false) and writes the registry, the cache and a manifest
// named by the catalog's fingerprint.
TEST_F(CatalogPipelineTest, ParsesOnceThenTrustsTheCacheWhileTheSourcesStayTheSame) {
    const auto parsed = load();
    EXPECT_EQ(parsed.state, CatalogStatus::State::ok());
    EXPECT_FALSE(parsed.fromCache);
    EXPECT_EQ(parsed.builtAt, now);
    ASSERT_FALSE(parsed.catalog.commands.empty());
    EXPECT_EQ(parsed.catalog.collections.size(), 1u);
    EXPECT_FALSE(parsed.hasPluginCaches);
    EXPECT_TRUE(fs::exists(registry()));
    EXPECT_TRUE(fs::exists(cache()));
    EXPECT_TRUE(parsed.failures.empty());
    const auto manifest = paths().manifest(parsed.catalog.fingerprint);
    EXPECT_TRUE(fs::exists(manifest));

    // From the cache the registry is not even opened: a broken one stays
    // unnoticed, and a lost manifest is written again.
    writeFile(registry(), "broken");
    fs::remove(manifest);
    const auto cached = load();
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.state, CatalogStatus::State::ok());
    EXPECT_EQ(cached.catalog, parsed.catalog);
    EXPECT_TRUE(cached.renames.empty());
    // A cached build dates itself by the cache file's modification time, not by now.
    EXPECT_EQ(cached.builtAt, dateFromSecondsSince1970(FileIdentity::of(cache())->mtime));
    EXPECT_EQ(readFile(registry()), "broken");
    EXPECT_TRUE(fs::exists(manifest));
    EXPECT_TRUE(errors().empty());
}

// Offline find reads a search snapshot of the cache a parse wrote, made
// from the cache's own bytes; a build from the cache writes none. Writing
// it, the parse removes the staged snapshots a writer ended mid-write left
// behind, once old.
TEST_F(CatalogPipelineTest, AParseLeavesASearchSnapshotOfTheCacheItWrote) {
    const fs::path file = *paths().searchSnapshot();
    fs::create_directories(file.parent_path());
    const fs::path old = file.parent_path() / ".offline-search.snapshot.0B5B3E0C-8A59-4B4C-9F3A-1D2B3C4D5E6F.tmp";
    const fs::path fresh = file.parent_path() / ".offline-search.snapshot.7E0E1F4A-2B3C-4D5E-8F90-A1B2C3D4E5F6.tmp";
    // Both staged files are backdated, one by 11 minutes and one by 9. The parse must remove only
    // the older one, so the age limit lies between the two.
    for (const auto& [staged, age] : {std::pair{old, 11min}, std::pair{fresh, 9min}}) {
        writeFile(staged, "staged");
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
        // Access and modification times are both set to now minus age, in whole seconds.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, staged.c_str(), times, 0), 0);
    }
    load();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    const auto logged = test::logLines(log, "catalog", LogLevel::info);
    // Removing a staged file logs one info line with its full path.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "removed leftover staged file " + old.string()), 1);
    // Made for the tool on this desktop, with the app actions it offers.
    const auto snapshot = SearchSnapshot::open(
        file,
        SearchSnapshot::Origin::current(paths(), SearchSnapshot::Source::at(cache(), CatalogCache::maxFileBytes),
                                        SearchIndexFactory::menuMapOffer(AccessibilityPermission::isOffered())));
    ASSERT_TRUE(snapshot);
    const auto rows = snapshot->rank("undo", SearchScope::all(), 3);
    ASSERT_TRUE(rows);
    ASSERT_FALSE(rows->empty());
    // Ranking "undo" must put the Edit > Undo command first, which shows the snapshot holds the
    // cache's commands.
    EXPECT_EQ(rows->front().item.ref, ItemRef::command(undo));

    // With the snapshot deleted, a load from the cache must not recreate it.
    fs::remove(file);
    EXPECT_TRUE(load().fromCache);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(errors().empty());
}

// A new command goes in ahead of Undo, yet Undo keeps its id, and the newcomer takes an id equal
// to the first catalog's command count. So ids follow the registry, not the order in Key
// Commands.xml.
TEST_F(CatalogPipelineTest, AChangedSourceIsParsedAgainWithTheSameIds) {
    const auto first = load();
    auto text = readFile(preferences / "Key Commands.xml");
    const std::string added = R"(<item>
               <string name="Name" value="Redo All"/>
            </item>
            <item>
               <string name="Name" value="Undo"/>)";
    // Replaces the Undo item's opening with a Redo All item followed by that same opening, so Undo
    // stays whole after the new item.
    text.replace(text.find(R"(<item>
               <string name="Name" value="Undo"/>)"),
                 std::string_view(R"(<item>
               <string name="Name" value="Undo"/>)").size(),
                 added);
    writeFile(preferences / "Key Commands.xml", text);
    const auto second = load();
    EXPECT_FALSE(second.fromCache);
    EXPECT_EQ(idOf(second.catalog, undo), idOf(first.catalog, undo));
    EXPECT_EQ(idOf(second.catalog, {"Edit", "Redo All"}), static_cast<std::int64_t>(first.catalog.commands.size()));

    // A source that appears makes the cache stale too.
    EXPECT_TRUE(load().fromCache);
    writeFile(preferences / "VstPlugInfoV4.xml", "<VstPlugInfo/>");
    EXPECT_FALSE(load().fromCache);
}

// With Key Commands.xml gone, a forced parse reports missing but keeps the cached commands and
// fingerprint. The registry's file identity does not change, so the registry was not rewritten.
TEST_F(CatalogPipelineTest, ForcedParseKeepsTheCachedCatalogWhenKeyCommandsVanish) {
    const auto first = load();
    fs::remove(preferences / "Key Commands.xml");
    const auto registryBefore = FileIdentity::of(registry());
    const auto missing = load(true);
    EXPECT_EQ(missing.state, CatalogStatus::State::missing());
    EXPECT_EQ(missing.catalog.commands, first.catalog.commands);
    EXPECT_EQ(missing.catalog.fingerprint, first.catalog.fingerprint);
    EXPECT_EQ(missing.catalog.collections.size(), 1u) << "plug-ins and collections are read afresh";
    EXPECT_EQ(FileIdentity::of(registry()), registryBefore);
    EXPECT_TRUE(errors().empty());

    // With the cache gone too there is nothing to fall back on: the build has an empty catalog
    // with the empty fingerprint, and no cache is written for it.
    fs::remove(cache());
    const auto nothing = load();
    EXPECT_EQ(nothing.state, CatalogStatus::State::missing());
    EXPECT_TRUE(nothing.catalog.commands.empty());
    EXPECT_EQ(nothing.catalog.fingerprint, Catalog::empty().fingerprint);
    EXPECT_FALSE(fs::exists(cache()));
}

// A parse failure returns the caller's fallback catalog unchanged and writes neither cache nor
// registry.
TEST_F(CatalogPipelineTest, MalformedKeyCommandsFailWithTheFallback) {
    writeFile(preferences / "Key Commands.xml", "<KeyCommands><list>");
    Catalog fallback{.commands = {Command::make(5, undo, "Undo", {})}, .fingerprint = "0000abcd"};
    const auto build = load(false, fallback);
    // The status carries the user's words, the log the parser's.
    EXPECT_EQ(build.state, CatalogStatus::State::failed("Cubase's file “Key Commands.xml” is damaged at line 1."));
    EXPECT_EQ(build.catalog, fallback);
    EXPECT_EQ(errors(), (std::vector<std::string>{"Key Commands.xml unreadable: malformedXML(source: \"Key "
                                                  "Commands.xml\", line: 1, reason: \"no element found\")"}));
    EXPECT_FALSE(fs::exists(cache()));
    EXPECT_FALSE(fs::exists(registry()));
}

// A damaged plug-in source costs only its collections: the build stays ok, and the user's sentence
// goes into failures.
TEST_F(CatalogPipelineTest, AnUnreadablePluginSourceIsReportedAndSkipped) {
    writeFile(preferences / "PluginManager.xml", "<PluginManager>");
    const auto build = load();
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_TRUE(build.catalog.collections.empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].starts_with("PluginManager.xml unreadable: ")) << errors()[0];
    EXPECT_EQ(build.failures, std::vector<std::string>{"Cubase's file “PluginManager.xml” is damaged at line 1."});
}

// One name past the bound, in Key Commands and in a plug-in cache, is
// never taken in: not into the catalog, nor any file written from it.
TEST_F(CatalogPipelineTest, EntriesWithAFieldPastTheBoundAreSkippedAndLogged) {
    const auto commands = load(true).catalog.commands.size();
    // The name exceeds the field bound, while the whole file stays under 1 MiB (checked below). So
    // the entry is dropped for its field, not for the file's size.
    const std::string huge(CubaseFiles::maxFieldBytes + 904, 'h');
    // Returns text with added placed right after the first occurrence of at; the EXPECT reports an
    // anchor the file lacks.
    const auto insertAfter = [](std::string text, const std::string& at, const std::string& added) {
        const auto found = text.find(at);
        EXPECT_NE(found, std::string::npos) << at;
        return text.insert(found + at.size(), added);
    };
    writeFile(preferences / "Key Commands.xml",
              insertAfter(readFile(preferences / "Key Commands.xml"), "<list name=\"Commands\" type=\"list\">",
                          "<item><string name=\"Name\" value=\"" + huge + "\"/></item>"));
    writeFile(preferences / "PluginManager.xml",
              insertAfter(readFile(preferences / "PluginManager.xml"), "<PluginCollections>",
                          "<PluginCollection name=\"" + huge + "\" type=\"FX\"/>"));
    ASSERT_LT(fs::file_size(preferences / "Key Commands.xml"), 1u << 20);

    const auto build = load(true);
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    // The counts match the build before the huge entries were added, so exactly those entries were
    // dropped.
    EXPECT_EQ(build.catalog.commands.size(), commands);
    EXPECT_EQ(build.catalog.collections.size(), 1u);
    for (const auto& file : {cache(), registry()})
        EXPECT_EQ(readFile(file).find(huge.substr(0, 64)), std::string::npos) << file;
    // Each source logs how many entries it dropped and the bound in bytes.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "plug-in caches: skipped 1 entry with a field over 4096 bytes",
                            "Key Commands.xml: skipped 1 entry with a field over 4096 bytes",
                        }));
}

// Cubase's files are read on the catalog's thread: a FIFO under a source's
// name must not hold it, nor a huge file fill memory.
TEST_F(CatalogPipelineTest, ASourceThatIsNoSmallRegularFileIsUnreadable) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "Invalid argument"},
        {"past the limit",
         [](const fs::path& f) {
             writeFile(f, "<KeyCommands>");
             // One byte past maxSourceBytes; resize_file extends the file without writing content.
             fs::resize_file(f, CatalogPipeline::maxSourceBytes + 1);
         },
         "File too large"},
    };
    const std::string keyCommandsText = readFile(preferences / "Key Commands.xml");
    Catalog fallback{.commands = {Command::make(5, undo, "Undo", {})}, .fingerprint = "0000abcd"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(preferences / "Key Commands.xml");
        c.make(preferences / "Key Commands.xml");
        const auto keyCommands = load(true, fallback);
        EXPECT_EQ(keyCommands.state,
                  CatalogStatus::State::failed("Vexmoor could not read the file “Key Commands.xml”."));
        ASSERT_FALSE(errors().empty());
        EXPECT_NE(errors().back().find(c.message), std::string::npos) << "the log keeps why: " << errors().back();
        EXPECT_EQ(keyCommands.catalog, fallback);
    }
    // Key Commands.xml is restored so that the plug-in cases below test PluginManager.xml alone.
    fs::remove(preferences / "Key Commands.xml");
    writeFile(preferences / "Key Commands.xml", keyCommandsText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(preferences / "PluginManager.xml");
        c.make(preferences / "PluginManager.xml");
        const auto plugins = load(true);
        EXPECT_EQ(plugins.state, CatalogStatus::State::ok());
        EXPECT_TRUE(plugins.catalog.collections.empty());
        EXPECT_EQ(plugins.failures,
                  std::vector<std::string>{"Vexmoor could not read the file “PluginManager.xml”."});
    }
}

TEST_F(CatalogPipelineTest, ACacheOfANewerSchemaIsRebuilt) {
    load();
    auto text = readFile(cache());
    // Raises the stored schema by editing the JSON; 10 is the length of "\"schema\":1". The cache
    // is then refused, logged and rewritten at schema 1.
    text.replace(text.find("\"schema\":1"), 10, "\"schema\":2");
    writeFile(cache(), text);
    EXPECT_FALSE(load().fromCache);
    EXPECT_EQ(errors(), (std::vector<std::string>{"catalog cache unreadable, rebuilding: catalog-cache-cubase-14.json"}));
    EXPECT_EQ(CatalogCache::decode(readFile(cache())).schema, 1);
}

// Something else under the cache's name is not read into memory, nor waited
// on: the catalog is built again from Cubase's files and written over it.
TEST_F(CatalogPipelineTest, ACacheThatIsNoSmallRegularFileIsRebuilt) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    } cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "Invalid argument"},
        {"past the bound", [](const fs::path& f) { fs::resize_file(f, CatalogCache::maxFileBytes + 1); },
         "File too large"},
    };
    load();
    const std::string written = readFile(cache());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo needs the name free, while the size case grows the file that the previous rebuild
        // wrote back.
        if (std::string(c.name) == "FIFO") fs::remove(cache());
        c.make(cache());
        EXPECT_FALSE(load().fromCache);
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(errors().back(),
                  "catalog cache unreadable, rebuilding: catalog-cache-cubase-14.json: " + std::string(c.reason));
        // The rebuild writes back exactly the bytes the first load wrote.
        EXPECT_EQ(readFile(cache()), written);
    }
}

// A folder where the cache belongs cannot be read nor replaced: the build
// comes from Cubase's files and says the cache was not written.
TEST_F(CatalogPipelineTest, AFolderAtTheCachesPathIsAFailureOfTheBuild) {
    fs::create_directories(cache());
    const auto build = load();
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_FALSE(build.catalog.commands.empty());
    EXPECT_EQ(build.failures, std::vector<std::string>{"Vexmoor could not save the catalog cache of Cubase 14: a "
                                                       "folder stands where the file belongs."});
    EXPECT_TRUE(fs::is_directory(cache()));
    EXPECT_TRUE(fs::exists(paths().manifest(build.catalog.fingerprint))) << "the rest is written";
}

// A registry written for Nuendo is not Cubase's, so it is set aside as .corrupt and rebuilt. The
// installed script's commands array supplies the ids: index 1 holds Edit > Undo, so Undo gets id
// 1. The script's hash and SCRIPT_REV become installedScript.
TEST_F(CatalogPipelineTest, AForeignRegistryIsRecoveredFromTheInstalledScriptAndManifests) {
    writeFile(registry(), CommandRegistry(CubaseProduct::nuendo).encoded());
    const auto script = home.scriptDirectory() / "Tesk_VexmoorDev.js";
    fs::create_directories(script.parent_path());
    writeFile(script, "var SCRIPT_REV = 3\nvar C = {\n\"hash\": \"0a1b2c3d\",\n\"commands\": [\nnull,\n"
                      "[\"Edit\", \"Undo\"]\n]\n};\n");
    const auto build = load(false, std::nullopt, script);
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_EQ(idOf(build.catalog, undo), 1);
    EXPECT_EQ(build.installedScript, (InstalledScript{.hash = "0a1b2c3d", .scriptRev = 3}));
    EXPECT_EQ(errors(), (std::vector<std::string>{"registry corrupt, recovering from manifests"}));
    EXPECT_TRUE(fs::exists(registry().string() + ".corrupt"));
    EXPECT_EQ(CommandRegistry::decode(readFile(registry())).product(), CubaseProduct::cubase);
}

// A registry of a newer schema is read but never written: Undo keeps id 1 from the reconcile that
// put Z > Pad first, and the file stays byte for byte.
TEST_F(CatalogPipelineTest, ANewerRegistryIsUsedReadOnly) {
    CommandRegistry newer(CubaseProduct::cubase);
    newer.reconcile({CommandKey{"Z", "Pad"}, undo}, {}, now);
    auto text = newer.encoded();
    text.replace(text.find("\"schema\":1"), 10, "\"schema\":2");
    writeFile(registry(), text);
    const auto build = load();
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_EQ(idOf(build.catalog, undo), 1);
    EXPECT_EQ(readFile(registry()), text);
    EXPECT_EQ(errors(), (std::vector<std::string>{"registry has schema 2: read-only"}));
    EXPECT_EQ(build.failures, (std::vector<std::string>{"Vexmoor cannot change the list of Cubase commands: its file "
                                                        "comes from a newer version of Vexmoor or cannot be read."}));
}

TEST_F(CatalogPipelineTest, NoInstalledScriptFileLeavesTheBuildWithout) {
    // A script path that does not exist leaves installedScript empty, and a new registry gives
    // Undo id 0.
    const auto build = load(false, std::nullopt, home.scriptDirectory() / "missing.js");
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_EQ(build.installedScript, std::nullopt);
    EXPECT_EQ(idOf(build.catalog, undo), 0) << "a new registry";
}

// The data folder would have to go under a regular file. The build fails with an empty catalog,
// and the log line names the path.
TEST_F(CatalogPipelineTest, ADataFolderThatCannotBeMadeFailsTheBuild) {
    writeFile(home.home() / "plain", "a file");
    const AppPaths blocked{home.home() / "plain" / "data"};
    const auto build = CatalogPipeline::load(target, blocked, listing, std::nullopt, false, std::nullopt, now);
    EXPECT_EQ(build.state,
              CatalogStatus::State::failed("Vexmoor could not create the folder “data”: a file stands where a folder "
                                           "belongs."));
    EXPECT_EQ(build.catalog, Catalog::empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].starts_with("registry: ")) << errors()[0];
    EXPECT_NE(errors()[0].find("plain/data"), std::string::npos) << "the log names the path: " << errors()[0];
}

// Another process holds the registry lock, and before releasing it writes a registry in which Undo
// has id 1. The load on a second thread must wait for the lock and then reconcile from that
// registry, as the final id check shows.
TEST_F(CatalogPipelineTest, ReconcilesAfterAnotherProcessReleasesTheRegistryLock) {
    test::ProcessSignal ready;
    test::ProcessSignal go;
    const AppPaths paths = this->paths();
    const Date now = this->now;
    test::ChildProcess other([&] {
        auto held = FileLock::holdExclusiveLock(paths.registryLock());
        if (!held) return 1;
        ready.notify();
        go.wait();
        // What the other process reconciled before it let go.
        CommandRegistry registry(CubaseProduct::cubase);
        registry.reconcile({CommandKey{"Z", "Pad"}, undo}, {}, now);
        writeFile(paths.registry("cubase"), registry.encoded());
        return 0;
    });
    ASSERT_TRUE(ready.wait());

    std::atomic<bool> done = false;
    CatalogBuild build;
    std::thread loader([&] {
        build = load();
        done = true;
    });
    // A load that ignored the lock would be expected to finish within this pause, so done still
    // being false shows it waited.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(done) << "the load did not wait for the lock";
    go.notify();
    loader.join();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(build.state, CatalogStatus::State::ok());
    EXPECT_EQ(idOf(build.catalog, undo), 1) << "the reconcile started from the other process's registry";
}

// ensure writes a manifest under its hash only once, so the later one, which differs only in
// createdAt, leaves the first in place. A hash such as "../x" that is no plain name is refused and
// logged.
TEST_F(CatalogPipelineTest, EnsureWritesAManifestOnce) {
    const CommandIdMap commands{{0, undo}};
    const auto first = CommandManifest::make(commands, 2, 3, 128, CubaseProduct::cubase, "14", now);
    const auto later = CommandManifest::make(commands, 2, 3, 128, CubaseProduct::cubase, "14", now + 1h);
    CatalogPipeline::ensure(first, paths());
    CatalogPipeline::ensure(later, paths());
    EXPECT_EQ(CommandManifest::decode(readFile(paths().manifest(first.hash))).createdAt, now);
    CommandManifest odd = first;
    odd.hash = "../x";
    CatalogPipeline::ensure(odd, paths());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].starts_with("manifest not written: ")) << errors()[0];
}

}  // namespace
}  // namespace vexmoor
