#include "PaletteServices/Cubase/AppAnnouncement.hpp"

#include "PaletteServices/Cubase/ProcessInfo.hpp"
#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vexmoor {
namespace {

namespace fs = std::filesystem;
namespace Format = AppAnnouncementFormat;

TEST(AppAnnouncementFormatTest, DecodesOnlyValidAnnouncements) {
    const std::string longName(256, 'x');
    const struct {
        const char* name;
        std::string text;
        std::optional<AppAnnouncement> expected;
    } rows[] = {
        {"all fields",
         R"({"architecture":"arm64","bundleIdentifier":"com.steinberg.cubase14","bundlePath":"/opt/host",)"
         R"("shortVersion":"14.0.50","startTime":123})",
         AppAnnouncement{.bundleIdentifier = "com.steinberg.cubase14",
                         .shortVersion = "14.0.50",
                         .bundlePath = "/opt/host",
                         .architecture = CubaseArchitecture::arm64,
                         .startTime = 123}},
        {"required fields and an unknown key", R"({"bundleIdentifier":"a.b","startTime":0,"colour":"red"})",
         AppAnnouncement{.bundleIdentifier = "a.b"}},
        {"no identifier", R"({"startTime":1})", std::nullopt},
        {"an empty identifier", R"({"bundleIdentifier":"","startTime":1})", std::nullopt},
        {"an identifier too long", R"({"bundleIdentifier":")" + longName + R"(","startTime":1})", std::nullopt},
        {"no start time", R"({"bundleIdentifier":"a.b"})", std::nullopt},
        {"a negative start time", R"({"bundleIdentifier":"a.b","startTime":-1})", std::nullopt},
        {"a fractional start time", R"({"bundleIdentifier":"a.b","startTime":1.5})", std::nullopt},
        {"a relative bundle path", R"({"bundleIdentifier":"a.b","bundlePath":"opt/host","startTime":1})", std::nullopt},
        {"an unknown architecture", R"({"bundleIdentifier":"a.b","architecture":"ppc","startTime":1})", std::nullopt},
        {"a number for the identifier", R"({"bundleIdentifier":14,"startTime":1})", std::nullopt},
        {"a version too long", R"({"bundleIdentifier":"a.b","shortVersion":")" + longName + R"(","startTime":1})",
         std::nullopt},
        {"an array", R"([{"bundleIdentifier":"a.b","startTime":1}])", std::nullopt},
        {"not JSON", "bundleIdentifier=a.b", std::nullopt},
        {"ill-formed UTF-8", "{\"bundleIdentifier\":\"a\xff\",\"startTime\":1}", std::nullopt},
        {"beyond the size cap",
         R"({"bundleIdentifier":"a.b","startTime":1,"pad":")" + std::string(Format::maxFileSize, ' ') + R"("})",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Format::decode(row.text), row.expected);
    }
}

TEST(AppAnnouncementFormatTest, EncodedAnnouncementsDecodeToThemselves) {
    const AppAnnouncement announcement{.bundleIdentifier = "com.steinberg.cubase14",
                                       .shortVersion = "14.0.50",
                                       .bundlePath = "/opt/host sim/Cubase 14.app",
                                       .architecture = CubaseArchitecture::x86_64,
                                       .startTime = 987654321};
    const std::string text = Format::encode(announcement);
    EXPECT_EQ(Format::decode(text), announcement);
    // Keys sorted, slashes as they are: the host simulator writes the same.
    EXPECT_EQ(text, R"({"architecture":"x86_64","bundleIdentifier":"com.steinberg.cubase14",)"
                    R"("bundlePath":"/opt/host sim/Cubase 14.app","shortVersion":"14.0.50","startTime":987654321})");
}

TEST(AppAnnouncementFormatTest, FileNamesAndTheFrontmostFile) {
    const std::pair<std::string, std::optional<std::int32_t>> names[] = {
        {"4242.json", 4242}, {"1.json", 1},     {"2147483647.json", 2147483647}, {"0.json", {}},      {"042.json", {}},
        {"-5.json", {}},     {"+5.json", {}},   {"2147483648.json", {}},         {"12.json.tmp", {}}, {".12.json", {}},
        {"json", {}},        {"frontmost", {}},
    };
    for (const auto& [name, pid] : names) EXPECT_EQ(Format::pidFromFileName(name), pid) << name;
    EXPECT_EQ(Format::fileName(4242), "4242.json");

    const std::pair<std::string, std::optional<std::int32_t>> frontmost[] = {
        {"4242\n", 4242}, {"4242", 4242},   {"", {}},    {"\n", {}},
        {"42 \n", {}},    {"4242\n\n", {}}, {"0\n", {}}, {"pid 42", {}},
    };
    for (const auto& [text, pid] : frontmost) EXPECT_EQ(Format::frontmostPID(text), pid) << text;
}

class AnnouncementFolderTest : public ::testing::Test {
protected:
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mode & 07777;
    }

    test::TempHome home;
    fs::path folder = *AnnouncementFolder::defaultPath();
};

TEST_F(AnnouncementFolderTest, LivesInTheRuntimeFolder) {
    EXPECT_EQ(folder, home.runtimeDir() / "vexmoor" / "apps");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(AnnouncementFolder::defaultPath(), std::nullopt);
    ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(AnnouncementFolder::defaultPath(), std::nullopt);
}

TEST_F(AnnouncementFolderTest, IsMadePrivateAndNarrowedWhenOurs) {
    AnnouncementFolder::prepare(folder);
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder.parent_path()), 0700u);
    ::chmod(folder.c_str(), 0755);
    AnnouncementFolder::prepare(folder);
    EXPECT_EQ(mode(folder), 0700u);
}

TEST_F(AnnouncementFolderTest, RefusesWhatIsNoPrivateFolderOfOurs) {
    fs::create_directories(folder.parent_path());
    const fs::path elsewhere = home.home() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
    EXPECT_THROW(AnnouncementFolder::prepare(folder), AnnouncementError);

    fs::remove(folder);
    test::writeFile(folder, "");
    EXPECT_THROW(AnnouncementFolder::prepare(folder), AnnouncementError);

    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
    fs::remove(folder);
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    try {
        AnnouncementFolder::prepare(folder);
        ADD_FAILURE() << "another user's folder was accepted";
    } catch (const AnnouncementError& error) {
        EXPECT_NE(std::string(error.what()).find("owned by another user"), std::string::npos) << error.what();
    }
}

TEST_F(AnnouncementFolderTest, AnnouncesThisProcessUntilWithdrawn) {
    const auto pid = static_cast<std::int32_t>(::getpid());
    const fs::path file = folder / Format::fileName(pid);
    {
        auto announcement = Announcement::announce(
            {.bundleIdentifier = "com.steinberg.cubase14", .shortVersion = "14.0.50", .bundlePath = "/opt/host"},
            folder);
        EXPECT_EQ(announcement.path(), file);
        EXPECT_EQ(mode(file), 0600u);
        const auto written = Format::decode(test::readFile(file));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->bundleIdentifier, "com.steinberg.cubase14");
        EXPECT_EQ(written->startTime, ProcessInfo::startTime(pid));
        EXPECT_EQ(written->architecture, ProcessInfo::executableArchitecture(pid));

        Announcement moved = std::move(announcement);
        announcement.withdraw();  // the moved-from value owns nothing
        EXPECT_TRUE(fs::exists(file));
    }
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(AnnouncementFolderTest, RefusesDetailsTheMonitorWouldNotRead) {
    EXPECT_THROW(Announcement::announce({.bundleIdentifier = ""}, folder), AnnouncementError);
    EXPECT_THROW(Announcement::announce({.bundleIdentifier = "a.b", .bundlePath = "relative"}, folder),
                 AnnouncementError);
    EXPECT_FALSE(fs::exists(folder / Format::fileName(static_cast<std::int32_t>(::getpid()))));
}

TEST_F(AnnouncementFolderTest, WritesTheFrontmostFile) {
    writeFrontmostFile(folder, 4242);
    EXPECT_EQ(test::readFile(folder / "frontmost"), "4242\n");
    writeFrontmostFile(folder, std::nullopt);
    EXPECT_EQ(test::readFile(folder / "frontmost"), "");
}

}  // namespace
}  // namespace vexmoor
