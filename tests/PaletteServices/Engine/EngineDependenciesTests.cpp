/*
 * Checks that the production dependency set built for the engine holds the real services but
 * leaves each one idle: the MIDI transport closed with no socket file, the monitor not started, no
 * hot keys registered and new file watchers not running. It also checks the plain values the set
 * carries: the home, the paths, the main run loop as executor, a worker queue off the main thread,
 * the template loader and a file writer that applies the requested mode. Only at the end is the
 * transport opened, to show the socket file appears on request; it is then closed.
 */
#include "PaletteServices/Engine/EngineDependencies.hpp"

#include "PaletteServices/Cubase/CubaseMonitor.hpp"
#include "PaletteServices/Engine/MIDIScriptTransport.hpp"
#include "PaletteServices/HotKeys/HotKeyCenter.hpp"
#include "PaletteServices/MIDI/MIDISocketBridge.hpp"
#include "PaletteServices/System/RunLoop.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;

// The production set is made with the engine, long before it starts: it
// must neither open, grab nor watch anything until then.
TEST(EngineDependenciesTest, TheProductionSetOpensNothingUntilStarted) {
    // The temporary home is what the dependency set must report as its home, so the set reads the
    // home from the environment this sets up.
    test::TempHome home;
    RunLoop main;
    const auto x11 = X11Connection::open(main, ":99999");
    const AppPaths paths = AppPaths::standard(AppVariant::development);
    // The root folder exists before the set is built, so a missing socket file inside it means the
    // transport is closed, not that the folder is absent.
    paths.createRoot();

    auto dependencies = EngineDependencies::production(main, x11, AppVariant::development, paths);
    EXPECT_EQ(dependencies.home, home.home());
    EXPECT_EQ(dependencies.paths, paths);
    EXPECT_EQ(dependencies.executor, &main);
    ASSERT_NE(dependencies.clock, nullptr);

    // The cast proves the slot holds the real transport type; a null result fails the test before
    // any member is called on it.
    auto* transport = dynamic_cast<MIDIScriptTransport*>(dependencies.transport.get());
    ASSERT_NE(transport, nullptr);
    EXPECT_FALSE(transport->isOpen());
    EXPECT_FALSE(fs::exists(paths.root / MIDISocketBridge::socketFileName));

    auto* monitor = dynamic_cast<CubaseMonitor*>(dependencies.monitor.get());
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->isStarted());

    auto* hotKeys = dynamic_cast<HotKeyCenter*>(dependencies.hotKeys.get());
    ASSERT_NE(hotKeys, nullptr);
    EXPECT_TRUE(hotKeys->statuses().empty());

    ASSERT_TRUE(dependencies.accessibility && dependencies.scheduler && dependencies.system && dependencies.listing);
    ASSERT_TRUE(dependencies.worker);
    EXPECT_FALSE(dependencies.worker->isCurrent()) << "catalog work runs off the main thread";
    // The loaded template must equal the shipped resource file byte for byte.
    EXPECT_EQ(dependencies.loadTemplate(), test::readFile(test::sourcePath("resources/Tesk_Vexmoor.template.js")));

    // The change callback ignores its argument; only the watcher's concrete type and idle state
    // are checked.
    const auto watcher = dependencies.makeFileWatcher(home.home(), {"Key Commands.xml"}, [](const auto&) {});
    auto* fileWatcher = dynamic_cast<FileWatcher*>(watcher.get());
    ASSERT_NE(fileWatcher, nullptr);
    EXPECT_FALSE(fileWatcher->isRunning());

    const auto script = home.home() / "Documents" / "script.js";
    dependencies.writeFile("var x\n", script, 0644);
    // Masking with 0777 drops the file-type bits, so only the permission bits passed to the writer
    // are compared.
    struct stat st {};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(test::readFile(script), "var x\n");

    // Opening is the engine's business: the ports come up on request.
    dependencies.transport->open([](const MIDIFrame&) {});
    EXPECT_TRUE(fs::exists(paths.root / MIDISocketBridge::socketFileName));
    // Closing here keeps the socket from outliving the temporary home.
    dependencies.transport->close();
}

}  // namespace
}  // namespace vexmoor
