/*
 * Tests the offline script generator against a temporary home: it reads the command catalog from
 * the preferences found there, writes the script under Documents with mode 0644, and stores
 * manifests, a catalog cache and the engine-state flag. It either returns a result or throws a
 * CLIError. The fixture builds a new generator from its own fields on every call, so a test sets
 * `running`, `loadTemplate` or the FailingWriter first to choose the target, the template and
 * which writes fail. Failures that do not stop the run come back in the result's failures list,
 * while a stopping error is thrown as Stopped and carries the failures seen before it. Renamed
 * macros are carried into the library and the usage log before the script is written.
 */
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Persistence/DocumentStore.hpp"
#include "PaletteCore/Persistence/JSONLinesLog.hpp"
#include "PaletteServices/Engine/EngineStateDocument.hpp"
#include "PaletteServices/Engine/GeneratedScript.hpp"
#include "PaletteServices/Engine/OfflineGenerator.hpp"
#include "PaletteServices/Engine/UsageStore.hpp"
#include "kit/EngineHome.hpp"
#include "kit/FailingWriter.hpp"
#include "kit/TemplateLoaders.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// The catalogMissing message when no catalog file is found at all, whether the preferences folder
// is absent or its Key Commands.xml was removed; noCommands is used when the file exists but lists
// no command and an install was asked.
const std::string noTarget = "There is no command catalog yet: open and quit Cubase once.";
const std::string noCommands = "There is no command catalog yet. Open and quit Cubase once to create Key Commands.xml.";
// Expected with documentsDenied whenever the FailingWriter refuses the Documents folder.
const std::string terminalDenied =
    "vexmoor may not write to Documents: check that the folder is yours and writable, or open Vexmoor and install "
    "the script there.";

// The EXPECT only records a failed stat, so a missing path falls through to the zeroed struct and
// yields 0. The 07777 mask drops the file-type bits and keeps the permission, setuid, setgid and
// sticky bits, so a plain script compares equal to 0644.
int modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<int>(info.st_mode & 07777);
}

class OfflineGeneratorTest : public ::testing::Test {
protected:
    // Called afresh in each test step, so the fixture fields read at that moment decide the run.
    OfflineGenerator generator() { return generatorIn(home); }
    OfflineGenerator generatorIn(const test::EngineHome& in) {
        return {
            .variant = AppVariant::development,
            .paths = in.paths(),
            .home = in.home(),
            .listing = std::make_shared<FileSystemDirectoryListing>(),
            .runningCubase = [this] { return running; },
            .loadTemplate = loadTemplate,
            .writeFile = writer.writer(),
        };
    }
    // Returns the thrown CLIError for comparison; when nothing is thrown it records a failure and
    // returns a placeholder that no expected error equals.
    CLIError generateFailing(bool install) {
        try {
            generator().generate(install, now);
        } catch (const CLIError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return CLIError("none", "");
    }
    fs::path script() const { return scriptIn(home); }
    // The fixed path where the development variant installs its script; tests check it for
    // presence or absence.
    static fs::path scriptIn(const test::EngineHome& in) {
        return in.home() / "Documents/Steinberg/Cubase/MIDI Remote/Driver Scripts/Local/Tesk/VexmoorDev" /
               "Tesk_VexmoorDev.js";
    }
    // Opens a new DocumentStore on each call, so it reads what the generator left on disk.
    bool scriptInstalledFlag() const {
        return DocumentStore<EngineStateDocument>(EngineStateDocument::url(home.paths())).document().scriptInstalled;
    }

    test::EngineHome home;
    std::vector<CubaseInstance> running;
    EngineDependencies::TemplateLoader loadTemplate = test::sourceTemplateLoader();
    test::FailingWriter writer;
    // One fixed time, floored to whole seconds, passed to every generate call so that runs repeat
    // exactly.
    Date now = floorToSecond(Date(std::chrono::seconds(1'717'000'000)));
};

TEST_F(OfflineGeneratorTest, NoCubaseAndNoPreferencesWriteNothing) {
    EXPECT_EQ(generateFailing(true), CLIError("catalogMissing", noTarget));
    // With no preferences the install fails before any write: the engine root stays empty and
    // Documents is never created.
    EXPECT_TRUE(fs::is_empty(home.paths().root));
    EXPECT_FALSE(fs::exists(home.home() / "Documents"));
}

TEST_F(OfflineGeneratorTest, InstallWritesTheScriptTheManifestAndTheFlag) {
    home.installPreferences();
    DocumentStore<Library> library(home.paths().library());
    library.update([](Library& l) { l.hidden = {Library::HiddenEntry::category("Transport")}; });

    const auto result = generator().generate(true, now);
    // Runs in this file with nothing hidden also report 7, so this counts the catalog's commands
    // and not only those left in the script.
    EXPECT_EQ(result.commands, 7);
    EXPECT_TRUE(result.installed);
    // False because no running instance is set.
    EXPECT_FALSE(result.needsReload);
    ASSERT_TRUE(result.fingerprint);

    ASSERT_TRUE(fs::exists(script()));
    EXPECT_EQ(modeOf(script()), 0644);
    const auto installed = InstalledScript::fromText(readFile(script()));
    ASSERT_TRUE(installed.hash);
    // The hidden category is out of the script and its manifest, as the app
    // would leave it out.
    const auto table = InstalledScript::commandsInText(readFile(script()));
    ASSERT_TRUE(table);
    for (const auto& [id, key] : *table) EXPECT_NE(key.category, "Transport");
    // The script has its own hash, and its manifest is stored under that hash, while the catalog's
    // fingerprint keys a second manifest.
    EXPECT_NE(*installed.hash, *result.fingerprint);
    const auto manifest = CommandManifest::decode(readFile(home.paths().manifest(*installed.hash)));
    EXPECT_EQ(manifest.commands, *table);
    // Without a running instance the version comes from the preferences on disk and holds only the
    // major version.
    EXPECT_EQ(manifest.cubaseVersion, "14");
    EXPECT_TRUE(fs::exists(home.paths().manifest(*result.fingerprint))) << "the catalog's own manifest";
    EXPECT_TRUE(scriptInstalledFlag());
}

TEST_F(OfflineGeneratorTest, ARunningCubaseIsTheTargetAndNeedsAReload) {
    home.installPreferences("Cubase 13");
    home.installPreferences("Cubase 14");
    // The running instance wins over the newer preferences on disk: its full version goes into the
    // manifest and the cache is stored under major version 13.
    running = {CubaseInstance{.pid = 42,
                              .installation = *CubaseInstallation::fromBundleIdentifier("com.steinberg.cubase13",
                                                                                        "13.0.51")}};
    const auto result = generator().generate(true, now);
    EXPECT_TRUE(result.needsReload);
    const auto installed = InstalledScript::fromText(readFile(script()));
    EXPECT_EQ(CommandManifest::decode(readFile(home.paths().manifest(*installed.hash))).cubaseVersion, "13.0.51");
    EXPECT_TRUE(fs::exists(home.paths().catalogCache("cubase", "13")));

    running.clear();
    // Once nothing runs, the next run reports no reload needed.
    EXPECT_FALSE(generator().generate(false, now).needsReload);
}

TEST_F(OfflineGeneratorTest, ACatalogWithoutCommands) {
    const auto folder = home.installPreferences();
    writeFile(folder / "Key Commands.xml", "<KeyCommands/>");
    // Without install an empty catalog is not an error: zero counts, no fingerprint and nothing
    // installed.
    EXPECT_EQ(generator().generate(false, now), (CLIGenerateResult{.commands = 0,
                                                                  .plugins = 0,
                                                                  .fingerprint = std::nullopt,
                                                                  .installed = false,
                                                                  .needsReload = false}));
    // Asking for an install with no commands fails instead, and no script is written.
    EXPECT_EQ(generateFailing(true), CLIError("catalogMissing", noCommands));
    EXPECT_FALSE(fs::exists(script()));
}

TEST_F(OfflineGeneratorTest, FailuresInTheToolsWords) {
    const auto folder = home.installPreferences();
    {
        // Each block swaps the loader, and generateFailing builds a new generator, so the swap
        // takes effect at once.
        loadTemplate = test::missingTemplateLoader();
        EXPECT_EQ(generateFailing(true),
                  CLIError("templateMissing", "The script template is missing from the app bundle."));
    }
    {
        loadTemplate = test::textTemplateLoader("var PROTO = 2\n");
        const auto error = generateFailing(true);
        EXPECT_EQ(error.code().rawValue, "scriptGeneration");
        EXPECT_EQ(error.message(), "The script could not be generated: The script template does not fit this version "
                                   "of Vexmoor: reinstall Vexmoor.");
    }
    {
        // An exception from the loader that is not a CLIError becomes the generic internal error,
        // and its own text is not shown.
        loadTemplate = [] () -> std::string { throw std::runtime_error("template unreadable"); };
        EXPECT_EQ(generateFailing(true),
                  CLIError("internal", "Vexmoor ran into an unexpected problem. The details are in the system log."));
    }
    // The real template is restored so that the remaining checks fail on the catalog alone.
    loadTemplate = test::sourceTemplateLoader();
    {
        // Truncated XML fails even without an install, and the message names the line.
        writeFile(folder / "Key Commands.xml", "<KeyCommands>");
        const auto error = generateFailing(false);
        EXPECT_EQ(error.code().rawValue, "scriptGeneration");
        EXPECT_EQ(error.message(),
                  "The script could not be generated: Cubase's file “Key Commands.xml” is damaged at line 1.");
    }
    // Without the file the error falls back to the missing-catalog message, and neither the script
    // nor the flag appears.
    fs::remove(folder / "Key Commands.xml");
    EXPECT_EQ(generateFailing(false), CLIError("catalogMissing", noTarget));
    EXPECT_FALSE(fs::exists(script()));
    EXPECT_FALSE(scriptInstalledFlag());
}

TEST_F(OfflineGeneratorTest, DocumentsRefusedToTheTerminal) {
    home.installPreferences();
    writer.refuse(home.home() / "Documents");
    EXPECT_EQ(generateFailing(true), CLIError("documentsDenied", terminalDenied));
    EXPECT_EQ(CLIErrorCode("documentsDenied").exitCode(), CLIExitCode::usage);
    EXPECT_FALSE(fs::exists(script()));
    EXPECT_FALSE(scriptInstalledFlag());
    // The manifests are written before the Documents write is tried.
    EXPECT_FALSE(fs::is_empty(home.paths().manifestsDirectory())) << "what was written before stays";
}

// A part of the work that fails while the rest goes on is said in the
// result, in the user's words, and the rest is done.
TEST_F(OfflineGeneratorTest, PartsThatFailAreSaidWhileTheRestIsDone) {
    // Each case damages one store in a new home after its preferences are installed; `failures` is
    // the exact list expected, in order.
    struct Case {
        const char* name;
        std::function<void(const test::EngineHome&, const fs::path& preferences)> spoil;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"a folder at the catalog cache's path",
         [](const test::EngineHome& in, const fs::path&) {
             // A directory at the cache file's path makes only the cache write fail.
             fs::create_directories(in.paths().catalogCache("cubase", "14"));
         },
         {"Vexmoor could not save the catalog cache of Cubase 14: a folder stands where the file belongs."}},
        {"a file at the manifests' folder, said once for both manifests",
         [](const test::EngineHome& in, const fs::path&) {
             // A plain file where the manifests folder belongs makes both manifest writes fail,
             // and a single message is reported for them.
             writeFile(in.paths().manifestsDirectory(), "");
         },
         {"Vexmoor could not save the record of a generated script: a file stands where a folder belongs."}},
        {"a folder at the engine state's path",
         [](const test::EngineHome& in, const fs::path&) {
             // The flag cannot be recorded, yet the result still reports the script as installed.
             fs::create_directories(EngineStateDocument::url(in.paths()));
         },
         {"Vexmoor cannot change the record of the installed script: its file comes from a newer version of "
          "Vexmoor or cannot be read."}},
        {"a command list of a newer version",
         [this](const test::EngineHome& in, const fs::path&) {
             // A first run without install writes the registry; then its schema is raised. The 10
             // is the length of `"schema":1` (two quotes, six letters, a colon, a digit), so only
             // that token changes.
             generatorIn(in).generate(false, now);
             const fs::path registry = in.paths().registry("cubase");
             auto text = readFile(registry);
             text.replace(text.find("\"schema\":1"), 10, "\"schema\":2");
             writeFile(registry, text);
         },
         {"Vexmoor cannot change the list of Cubase commands: its file comes from a newer version of Vexmoor or "
          "cannot be read."}},
        {"a damaged plug-in cache of Cubase's",
         [](const test::EngineHome&, const fs::path& preferences) {
             // A damaged plug-in cache is reported with its line, and the 7 commands are still
             // found.
             writeFile(preferences / "PluginManager.xml", "<PluginManager>");
         },
         {"Cubase's file “PluginManager.xml” is damaged at line 1."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new EngineHome per case keeps one case's damage out of the next.
        const test::EngineHome in;
        const fs::path preferences = in.installPreferences();
        c.spoil(in, preferences);
        const auto result = generatorIn(in).generate(true, now);
        EXPECT_EQ(result.failures, c.failures);
        EXPECT_EQ(result.commands, 7);
        EXPECT_TRUE(result.installed);
        EXPECT_TRUE(fs::is_regular_file(scriptIn(in))) << "the script is written all the same";
    }
}

// A failure that stops the run still says the parts that had failed before it.
TEST_F(OfflineGeneratorTest, AStopSaysThePartsThatFailedBeforeIt) {
    home.installPreferences();
    // The cache failure happens first, and the Documents refusal then stops the run.
    fs::create_directories(home.paths().catalogCache("cubase", "14"));
    writer.refuse(home.home() / "Documents");
    try {
        generator().generate(true, now);
        ADD_FAILURE() << "no error";
    } catch (const OfflineGenerator::Stopped& stopped) {
        // The cast compares only the CLIError part of Stopped.
        EXPECT_EQ(static_cast<const CLIError&>(stopped), CLIError("documentsDenied", terminalDenied));
        EXPECT_EQ(stopped.failures(),
                  std::vector<std::string>{
                      "Vexmoor could not save the catalog cache of Cubase 14: a folder stands where the file belongs."});
    }
    EXPECT_FALSE(fs::exists(script()));
}

// The fixture's Key Commands.xml with "Select and Zoom" as a macro of
// `name`, listed as a command too.
void listMacro(const fs::path& folder, const std::string& original, std::string_view name) {
    // The 23 in the replace is the length of `value="Select and Zoom"` (six for `value=`, two
    // quotes, fifteen for the name). Only the first occurrence changes, and with the name "Select
    // and Zoom" nothing changes.
    auto text = withMacroCommand(original, name);
    text.replace(text.find("value=\"Select and Zoom\""), 23, "value=\"" + std::string(name) + "\"");
    writeFile(folder / "Key Commands.xml", text);
}

TEST_F(OfflineGeneratorTest, RenamedMacrosCarryTheLibraryAndUsageEvenWhenTheWriteFails) {
    const auto folder = home.installPreferences();
    const auto original = readFile(folder / "Key Commands.xml");
    listMacro(folder, original, "Select and Zoom");
    // The 7 fixture commands plus the listed macro.
    EXPECT_EQ(generator().generate(false, now).commands, 8);

    const CommandKey oldKey{"Macro", "Select and Zoom"};
    const CommandKey newKey{"Macro", "Select then Zoom"};
    DocumentStore<Library> library(home.paths().library());
    library.update([&](Library& l) { l.favorites = {ItemRef::command(oldKey)}; });
    // A favorite and one usage event both point at the old macro name before the rename.
    JSONLinesLog(home.paths().usageEvents(), UsageStore::maxLoggedEvents)
        .append(UsageEvent{.seq = 1, .t = now, .item = ItemRef::command(oldKey), .ctx = UsageContext::unknown()});
    listMacro(folder, original, "Select then Zoom");

    // The install is refused, but the library and the usage log already follow the new name, so
    // they are migrated before the Documents write.
    writer.refuse(home.home() / "Documents");
    EXPECT_EQ(generateFailing(true).code().rawValue, "documentsDenied");
    EXPECT_EQ(DocumentStore<Library>(home.paths().library()).document().favorites,
              (std::vector<ItemRef>{ItemRef::command(newKey)}));
    const auto events = JSONLinesLog(home.paths().usageEvents(), UsageStore::maxLoggedEvents).entries<UsageEvent>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].item, ItemRef::command(newKey));
}

// A usage log that cannot follow a rename is said; the rest is done.
TEST_F(OfflineGeneratorTest, UsageThatCannotFollowARenameIsSaid) {
    const auto folder = home.installPreferences();
    const auto original = readFile(folder / "Key Commands.xml");
    listMacro(folder, original, "Select and Zoom");
    // A clean run reports no failures as nullopt, not as an empty list.
    EXPECT_EQ(generator().generate(false, now).failures, std::nullopt);
    // A schema 2 header marks the log as one this code cannot rewrite.
    const std::string newerLog = "{\"schema\":2}\n" +
                                 encodeJSONText(UsageEvent{.seq = 1,
                                                           .t = now,
                                                           .item = ItemRef::command("Macro", "Select and Zoom"),
                                                           .ctx = UsageContext::unknown()}) +
                                 "\n";
    writeFile(home.paths().usageEvents(), newerLog);
    listMacro(folder, original, "Select then Zoom");

    const auto result = generator().generate(true, now);
    EXPECT_EQ(result.failures, (std::vector<std::string>{"Vexmoor cannot change what the palette learned: its file "
                                                         "comes from a newer version of Vexmoor or cannot be read."}));
    EXPECT_TRUE(result.installed);
    // The log is left byte for byte, while the install still goes ahead.
    EXPECT_EQ(readFile(home.paths().usageEvents()), newerLog);
}

}  // namespace
}  // namespace vexmoor
