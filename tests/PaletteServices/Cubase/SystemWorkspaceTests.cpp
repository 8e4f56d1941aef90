#include "PaletteServices/Cubase/SystemWorkspace.hpp"

#include "PaletteServices/Cubase/AppAnnouncement.hpp"
#include "PaletteServices/Cubase/CubaseMonitor.hpp"
#include "PaletteServices/Cubase/ProcessInfo.hpp"
#include "PaletteServices/X11/X11Connection.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"
#include "support/XvfbServer.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The monitor over this desktop's workspace: hosts that announce themselves
// in a temporary runtime folder, and the front-most application from the
// "frontmost" file or from a private X server's active window.
namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace Format = AppAnnouncementFormat;
using Change = CubaseMonitorChange;

const Announcement::Details cubase14{
    .bundleIdentifier = "com.steinberg.cubase14", .shortVersion = "14.0.50", .bundlePath = "/opt/host-sim"};

// A child process that announces itself as a host and waits to be killed.
// Made before any thread or X connection of the test.
class AnnouncedHost {
public:
    explicit AnnouncedHost(const fs::path& folder, Announcement::Details details = cubase14)
        : child_([&] {
              auto announcement = Announcement::announce(details, folder);
              ready_.notify();
              for (;;) ::pause();
              return 0;
          }) {
        ready_.wait();
    }
    std::int32_t pid() const { return child_.pid(); }
    void kill() {
        child_.kill(SIGKILL);
        child_.wait();
    }
    CubaseInstance instance() const {
        return CubaseInstance{
            .pid = pid(),
            .installation = *CubaseInstallation::fromBundleIdentifier("com.steinberg.cubase14", "14.0.50"),
            .architecture = *ProcessInfo::executableArchitecture(static_cast<std::int32_t>(::getpid())),
            .bundleURL = "/opt/host-sim",
        };
    }

private:
    test::ProcessSignal ready_;
    test::ChildProcess child_;
};

class SystemWorkspaceTest : public ::testing::Test {
protected:
    void startMonitor(std::shared_ptr<X11Connection> x11 = nullptr) {
        workspace = std::make_unique<SystemWorkspace>(loop, std::move(x11), folder);
        monitor = std::make_unique<CubaseMonitor>(*workspace);
        monitor->setOnChange([this](const Change& change) { changes.push_back(change); });
        monitor->start();
    }
    // Turns the loop until `count` changes came, then a little longer for
    // any that should not come.
    std::vector<Change> changesAfter(std::size_t count) {
        test::runUntil(loop, [&] { return changes.size() >= count; });
        test::runFor(loop, 30ms);
        return std::exchange(changes, {});
    }
    fs::path fileOf(std::int32_t pid) const { return folder / Format::fileName(pid); }
    void writeAnnouncement(std::int32_t pid, std::uint64_t startTime) const {
        AnnouncementFolder::prepare(folder);
        test::writeFile(fileOf(pid),
                        Format::encode({.bundleIdentifier = "com.steinberg.cubase14", .startTime = startTime}));
    }

    test::TempHome home;
    fs::path folder = *AnnouncementFolder::defaultPath();
    RunLoop loop;
    std::unique_ptr<SystemWorkspace> workspace;
    std::unique_ptr<CubaseMonitor> monitor;
    std::vector<Change> changes;
};

TEST_F(SystemWorkspaceTest, AnAnnouncedHostAppearsComesToTheFrontAndExits) {
    startMonitor();
    AnnouncedHost host(folder);
    const CubaseInstance instance = host.instance();
    EXPECT_EQ(changesAfter(1), std::vector{Change::launched(instance)});
    EXPECT_EQ(monitor->instances(), std::vector{instance});

    writeFrontmostFile(folder, instance.pid);
    EXPECT_EQ(changesAfter(1), std::vector{Change::frontmostChanged(instance)});

    host.kill();
    EXPECT_EQ(changesAfter(2), (std::vector{Change::terminated(instance), Change::frontmostChanged(std::nullopt)}));
    EXPECT_TRUE(monitor->instances().empty());
    // Killed, it could not remove its file: the workspace did.
    EXPECT_FALSE(fs::exists(fileOf(instance.pid)));
}

TEST_F(SystemWorkspaceTest, HostsRunningAtStartAreSeededAndAWithdrawnOneTerminates) {
    AnnouncedHost host(folder);
    startMonitor();
    EXPECT_EQ(monitor->instances(), std::vector{host.instance()});
    EXPECT_TRUE(changesAfter(0).empty());

    fs::remove(fileOf(host.pid()));
    EXPECT_EQ(changesAfter(1), std::vector{Change::terminated(host.instance())});
}

TEST_F(SystemWorkspaceTest, OnlyFilesOfLiveProcessesOfOursCount) {
    const auto self = static_cast<std::int32_t>(::getpid());
    const auto startTime = *ProcessInfo::startTime(self);

    writeAnnouncement(self, startTime);
    SystemWorkspace workspace(loop, nullptr, folder);
    ASSERT_EQ(workspace.runningApplications().size(), 1u);

    // A file whose start time is not the process's was left by another one
    // that had the pid before: it is removed.
    writeAnnouncement(self, startTime + 1);
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_FALSE(fs::exists(fileOf(self)));

    // A file of a process that is gone is removed too.
    test::ChildProcess gone([] { return 0; });
    const auto deadPID = static_cast<std::int32_t>(gone.pid());
    gone.wait();
    writeAnnouncement(deadPID, 1);
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_FALSE(fs::exists(fileOf(deadPID)));

    // Files that break the rules are not read, and left alone.
    test::writeFile(fileOf(self),
                    "{\"bundleIdentifier\":\"com.steinberg.cubase14\",\"startTime\":" + std::to_string(startTime) +
                        ",\"pad\":\"" + std::string(Format::maxFileSize, ' ') + "\"}");
    EXPECT_TRUE(workspace.runningApplications().empty());
    fs::remove(fileOf(self));
    const fs::path real = home.home() / "real.json";
    test::writeFile(real, Format::encode({.bundleIdentifier = "com.steinberg.cubase14", .startTime = startTime}));
    fs::create_symlink(real, fileOf(self));
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_TRUE(fs::exists(fileOf(self)));

    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    fs::remove(fileOf(self));
    writeAnnouncement(self, startTime);
    ASSERT_EQ(::chown(fileOf(self).c_str(), 65534, 65534), 0);
    EXPECT_TRUE(workspace.runningApplications().empty());
}

TEST_F(SystemWorkspaceTest, AFolderOfAnotherUserIsNotRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    const auto self = static_cast<std::int32_t>(::getpid());
    writeAnnouncement(self, *ProcessInfo::startTime(self));
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    SystemWorkspace workspace(loop, nullptr, folder);
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_NE(workspace.status().find("owned by another user"), std::string::npos) << workspace.status();
}

TEST_F(SystemWorkspaceTest, WithoutARuntimeFolderNoHostIsSeen) {
    SystemWorkspace workspace(loop, nullptr, std::nullopt);
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_EQ(workspace.frontmostApplicationPID(), std::nullopt);
    EXPECT_EQ(workspace.status(),
              "no hosts seen: XDG_RUNTIME_DIR is not set; front-most from the frontmost file (no X display)");
}

// The same workspace with a private X server, where the test plays the
// window manager by setting the root window's active window.
class SystemWorkspaceDisplayTest : public SystemWorkspaceTest {
protected:
    static void SetUpTestSuite() { server = test::XvfbServer::start(why); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { VEXMOOR_REQUIRE_XVFB(server, why); }

    static inline std::unique_ptr<test::XvfbServer> server;
    static inline std::string why;
};

TEST_F(SystemWorkspaceDisplayTest, TheFrontmostApplicationFollowsTheActiveWindow) {
    AnnouncedHost host(folder);
    const CubaseInstance instance = host.instance();
    test::TestDisplay windowManager(server->displayName());
    const auto hostWindow = windowManager.createWindow(host.pid(), 0, 0, 400, 300);
    const auto otherWindow = windowManager.createWindow(4242, 0, 0, 400, 300);
    windowManager.setActiveWindow(otherWindow);
    startMonitor(X11Connection::open(loop, server->displayName()));
    EXPECT_FALSE(monitor->isCubaseFrontmost());

    windowManager.setActiveWindow(hostWindow);
    EXPECT_EQ(changesAfter(1), std::vector{Change::frontmostChanged(instance)});

    windowManager.setActiveWindow(otherWindow);
    EXPECT_EQ(changesAfter(1), std::vector{Change::frontmostChanged(std::nullopt)});

    // While a window manager keeps an active window the file does not count.
    writeFrontmostFile(folder, host.pid());
    EXPECT_TRUE(changesAfter(0).empty());
    // Without one it does.
    windowManager.setActiveWindow(std::nullopt);
    EXPECT_EQ(changesAfter(1), std::vector{Change::frontmostChanged(instance)});

    windowManager.setActiveWindow(otherWindow);
    changesAfter(1);
    host.kill();
    EXPECT_EQ(changesAfter(1), std::vector{Change::terminated(instance)});
}

TEST_F(SystemWorkspaceDisplayTest, AnActiveWindowThatIsGoneOrOwnerlessIsNoApplication) {
    test::TestDisplay windowManager(server->displayName());
    const auto ownerless = windowManager.createWindow(std::nullopt, 0, 0, 10, 10);
    const auto gone = windowManager.createWindow(77, 0, 0, 10, 10);
    windowManager.destroyWindow(gone);
    SystemWorkspace workspace(loop, X11Connection::open(loop, server->displayName()), folder);
    writeFrontmostFile(folder, 4242);
    for (unsigned long window : {ownerless, gone, 0ul}) {
        windowManager.setActiveWindow(window);
        EXPECT_EQ(workspace.frontmostApplicationPID(), std::nullopt) << window;
    }
}

}  // namespace
}  // namespace vexmoor
