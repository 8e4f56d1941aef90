#include "PaletteServices/System/DesktopOpener.hpp"
#include "PaletteServices/System/ProcessFootprint.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(DesktopOpenerTest, OnlyTextWithASchemeIsOpenedAsAnAddress) {
    const struct {
        const char* text;
        bool scheme;
    } rows[] = {
        {"https://tesk.ad/vexmoor", true},
        {"mailto:support@tesk.ad", true},
        {"x-scheme+1.a-b:rest", true},
        {"file:///home/user/Documents", true},
        {"-n", false},
        {"--help=https://tesk.ad", false},
        {"/home/user", false},
        {"1https://x", false},
        {"no scheme here", false},
        {":empty", false},
        {"", false},
    };
    for (const auto& row : rows) EXPECT_EQ(hasURLScheme(row.text), row.scheme) << row.text;
}

TEST(ProcessFootprintTest, AnonymousResidentAndSwappedMemoryAddUp) {
    const struct {
        const char* name;
        const char* status;
        std::optional<std::uint64_t> bytes;
    } rows[] = {
        {"both", "Name:\tvexmoor\nVmRSS:\t 9000 kB\nRssAnon:\t    612 kB\nRssFile:\t 8000 kB\nVmSwap:\t      4 kB\n",
         616u * 1024},
        {"nothing swapped", "RssAnon:\t612 kB\nVmSwap:\t0 kB\n", 612u * 1024},
        {"no swap line", "RssAnon:\t612 kB\n", 612u * 1024},
        {"no anonymous line", "VmRSS:\t612 kB\nVmSwap:\t0 kB\n", std::nullopt},
        {"a name inside another", "XRssAnon:\t1 kB\nRssAnonX:\t2 kB\nRssAnon:\t3 kB\n", 3u * 1024},
        {"not a number", "RssAnon:\tmany kB\n", std::nullopt},
        {"another unit", "RssAnon:\t612 MB\n", std::nullopt},
        {"a broken swap line", "RssAnon:\t612 kB\nVmSwap:\t-4 kB\n", std::nullopt},
        {"would overflow", "RssAnon:\t18446744073709551615 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(footprintFromProcStatus(row.status), row.bytes) << row.name;
}

TEST(ProcessFootprintTest, MemoryThisProcessTouchesCounts) {
    // Touched pages of a heap block are anonymous resident memory.
    std::vector<char> block(std::size_t{16} << 20, 1);
    const auto bytes = processFootprintBytes();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GE(*bytes, block.size());
    EXPECT_LT(*bytes, std::uint64_t{64} << 30);
}

// An opener that writes how many arguments it got, then each on a line.
class RecordingOpener {
public:
    RecordingOpener() {
        test::writeFile(program(),
                        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
        fs::permissions(program(), fs::perms::owner_all);
    }
    fs::path program() const { return folder_ / "opener"; }
    // What the opener recorded, once it ran; empty when it did not in time.
    std::string recorded() const {
        const auto out = folder_ / "opener.out";
        for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(10ms);
        return fs::exists(out) ? test::readFile(out) : "";
    }

private:
    test::TempDir folder_;
};

TEST(DesktopOpenerTest, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    RecordingOpener opener;
    DesktopOpener services(opener.program().string());
    const std::string url = "https://tesk.ad/a b?q=$(touch pwned);x=`id`&y='z'";
    ASSERT_TRUE(services.openURL(url));
    EXPECT_EQ(opener.recorded(), "1\n" + url + "\n");
}

TEST(DesktopOpenerTest, FoldersAreOpenedByAbsolutePath) {
    RecordingOpener opener;
    DesktopOpener services(opener.program().string());
    ASSERT_TRUE(services.openFolder("-relative folder"));
    EXPECT_EQ(opener.recorded(), "1\n" + (fs::current_path() / "-relative folder").string() + "\n")
        << "a relative folder that looks like an option still reaches the opener as a path";
}

TEST(DesktopOpenerTest, RefusedOrFailedOpensAnswerFalseAndAreLogged) {
    test::LogCapture log;
    RecordingOpener opener;
    DesktopOpener services(opener.program().string());
    EXPECT_FALSE(services.openURL("--version"));
    EXPECT_FALSE(DesktopOpener("vexmoor-no-such-opener").openURL("https://tesk.ad"));
    EXPECT_FALSE(fs::exists(opener.program().string() + ".out")) << "nothing was started for a refused address";
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].message, "not opened: no scheme in --version");
    EXPECT_EQ(log.entries()[1].message, "not opened: vexmoor-no-such-opener did not start: No such file or directory");
}

}  // namespace
}  // namespace vexmoor
