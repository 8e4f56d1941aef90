#include "PaletteServices/System/LiveSystemServices.hpp"

#include "support/ServicesTestSupport.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <thread>

namespace vexmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(SystemServicesTest, OnlyTextWithASchemeIsOpenedAsAnAddress) {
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

TEST(SystemServicesTest, ResidentBytesComeFromTheSecondStatmField) {
    const struct {
        const char* statm;
        std::optional<std::uint64_t> bytes;
    } rows[] = {
        {"2450 612 401 2 0 278 0\n", 612u * 4096},
        {"2450 0 0 0 0 0 0", 0u},
        {"2450", std::nullopt},
        {"2450 x 1", std::nullopt},
        {"2450 -612 1", std::nullopt},
        {"2450 612x 1", std::nullopt},
        {"", std::nullopt},
        {"1 18446744073709551615 0", std::nullopt},  // would overflow in bytes
    };
    for (const auto& row : rows) EXPECT_EQ(residentBytesFromStatm(row.statm, 4096), row.bytes) << row.statm;
}

TEST(SystemServicesTest, FootprintOfThisProcessIsPlausible) {
    LiveSystemServices services;
    const auto bytes = services.physicalFootprintBytes();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 1u << 20);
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

TEST(SystemServicesTest, TheOpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    RecordingOpener opener;
    LiveSystemServices services(opener.program().string());
    const std::string url = "https://tesk.ad/a b?q=$(touch pwned);x=`id`&y='z'";
    ASSERT_TRUE(services.openURL(url));
    EXPECT_EQ(opener.recorded(), "1\n" + url + "\n");
}

TEST(SystemServicesTest, FoldersAreOpenedByAbsolutePath) {
    RecordingOpener opener;
    LiveSystemServices services(opener.program().string());
    ASSERT_TRUE(services.openFolder("-relative folder"));
    EXPECT_EQ(opener.recorded(), "1\n" + (fs::current_path() / "-relative folder").string() + "\n")
        << "a relative folder that looks like an option still reaches the opener as a path";
}

TEST(SystemServicesTest, RefusedOrFailedOpensAnswerFalseAndAreLogged) {
    test::LogCapture log;
    RecordingOpener opener;
    LiveSystemServices services(opener.program().string());
    EXPECT_FALSE(services.openURL("--version"));
    EXPECT_FALSE(LiveSystemServices("vexmoor-no-such-opener").openURL("https://tesk.ad"));
    EXPECT_FALSE(fs::exists(opener.program().string() + ".out")) << "nothing was started for a refused address";
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].message, "not opened: no scheme in --version");
    EXPECT_EQ(log.entries()[1].message, "not opened: vexmoor-no-such-opener did not start: No such file or directory");
}

}  // namespace
}  // namespace vexmoor
