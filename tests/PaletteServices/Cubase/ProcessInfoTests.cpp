#include "PaletteServices/Cubase/ProcessInfo.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>

namespace vexmoor {
namespace {

TEST(ProcessInfoTest, StartTimeFromAStatLine) {
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 19 20";
    const struct {
        const char* name;
        std::string stat;
        std::optional<std::uint64_t> expected;
    } rows[] = {
        {"a plain name", "123 (bash)" + tail, 424242},
        {"a name with blanks and parentheses", "123 (my (odd) name)" + tail, 424242},
        {"a name that looks like fields", "123 (1 2 3) 4)" + tail, 424242},
        {"cut short", "123 (bash) S 1 2 3", std::nullopt},
        {"no name", "123 bash S 1 2", std::nullopt},
        {"a start time that is no number", "123 (bash) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x 19",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProcessInfo::startTimeFromStat(row.stat), row.expected);
    }
}

TEST(ProcessInfoTest, MachineOfAnELFHeader) {
    auto header = [](char byteOrder, unsigned char low, unsigned char high) {
        std::string bytes(
            "\x7f"
            "ELF\x02",
            5);
        bytes += byteOrder;
        bytes.resize(18, '\0');
        bytes += static_cast<char>(low);
        bytes += static_cast<char>(high);
        return bytes;
    };
    EXPECT_EQ(ProcessInfo::elfMachine(header(1, 62, 0)), 62);    // little-endian x86-64
    EXPECT_EQ(ProcessInfo::elfMachine(header(1, 183, 0)), 183);  // little-endian AArch64
    EXPECT_EQ(ProcessInfo::elfMachine(header(2, 0, 183)), 183);  // big-endian AArch64
    EXPECT_EQ(ProcessInfo::elfMachine(header(3, 62, 0)), std::nullopt);
    EXPECT_EQ(ProcessInfo::elfMachine(header(1, 62, 0).substr(0, 19)), std::nullopt);
    EXPECT_EQ(ProcessInfo::elfMachine("#!/bin/sh\nexec something else"), std::nullopt);
}

TEST(ProcessInfoTest, ReadsThisProcess) {
    const auto pid = static_cast<std::int32_t>(::getpid());
    EXPECT_TRUE(ProcessInfo::startTime(pid).has_value());
    EXPECT_EQ(ProcessInfo::owner(pid), ::geteuid());
#if defined(__x86_64__)
    EXPECT_EQ(ProcessInfo::executableArchitecture(pid), CubaseArchitecture::x86_64);
#elif defined(__aarch64__)
    EXPECT_EQ(ProcessInfo::executableArchitecture(pid), CubaseArchitecture::arm64);
#endif
    // No process has pid 0 in /proc.
    EXPECT_EQ(ProcessInfo::startTime(0), std::nullopt);
    EXPECT_EQ(ProcessInfo::owner(0), std::nullopt);
}

}  // namespace
}  // namespace vexmoor
