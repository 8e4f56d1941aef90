#include "PaletteServices/Cubase/CubaseInstance.hpp"
#include "PaletteServices/Cubase/CubaseTracker.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

RunningApplication app(std::optional<std::string> identifier, std::optional<std::string> version = std::nullopt) {
    return {.pid = 42,
            .bundleIdentifier = std::move(identifier),
            .shortVersion = std::move(version),
            .bundleURL = "/Applications/Host.app",
            .architecture = CubaseArchitecture::arm64};
}

TEST(CubaseInstanceTest, RecognisesHostsByIdentifierAndVersion) {
    const struct {
        const char* name;
        RunningApplication application;
        std::optional<CubaseProduct> product;
        std::int64_t major;
    } rows[] = {
        {"cubase with its version", app("com.steinberg.cubase14", "14.0.50"), CubaseProduct::cubase, 14},
        {"cubase without a version", app("com.steinberg.cubase13"), CubaseProduct::cubase, 13},
        {"the short version wins", app("com.steinberg.nuendo13", "14.0.1"), CubaseProduct::nuendo, 14},
        {"an unreadable version keeps the identifier's", app("com.steinberg.cubase12", "beta"), CubaseProduct::cubase,
         12},
        {"no digits", app("com.steinberg.cubase"), std::nullopt, 0},
        {"another maker", app("com.example.cubase14"), std::nullopt, 0},
        {"another product", app("com.steinberg.dorico5"), std::nullopt, 0},
        {"no identifier", app(std::nullopt, "14.0"), std::nullopt, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto instance = CubaseInstance::recognise(row.application);
        ASSERT_EQ(instance.has_value(), row.product.has_value());
        if (!instance) continue;
        EXPECT_EQ(instance->product(), *row.product);
        EXPECT_EQ(instance->majorVersion(), row.major);
        EXPECT_EQ(instance->version(), row.application.shortVersion);
        EXPECT_EQ(instance->bundleIdentifier(), *row.application.bundleIdentifier);
        EXPECT_EQ(instance->pid, 42);
        EXPECT_EQ(instance->architecture, CubaseArchitecture::arm64);
        EXPECT_EQ(instance->bundleURL, std::filesystem::path("/Applications/Host.app"));
    }
}

CubaseInstance instance(std::int32_t pid) {
    auto recognised = CubaseInstance::recognise({.pid = pid, .bundleIdentifier = "com.steinberg.cubase14"});
    return *recognised;
}

TEST(CubaseTrackerTest, KeepsOneEntryPerProcessInOrder) {
    CubaseTracker tracker;
    EXPECT_TRUE(tracker.add(instance(7)));
    EXPECT_TRUE(tracker.add(instance(3)));
    EXPECT_FALSE(tracker.add(instance(7)));
    ASSERT_EQ(tracker.instances.size(), 2u);
    EXPECT_EQ(tracker.instances[0].pid, 7);

    EXPECT_EQ(tracker.remove(9), std::nullopt);
    EXPECT_EQ(tracker.remove(7), instance(7));
    EXPECT_EQ(tracker.instances, std::vector{instance(3)});
}

TEST(CubaseTrackerTest, FrontmostIsTheListedInstanceOfTheFrontmostProcess) {
    CubaseTracker tracker;
    tracker.add(instance(3));
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
    tracker.frontmostPID = 99;  // not a host
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
    tracker.frontmostPID = 3;
    EXPECT_EQ(tracker.frontmost(), instance(3));
}

}  // namespace
}  // namespace vexmoor
