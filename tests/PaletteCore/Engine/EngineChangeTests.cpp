#include "PaletteCore/Engine/EngineChange.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace vexmoor {
namespace {

using C = EngineChange;

TEST(EngineChange, MembersHaveTheirFixedBits) {
    const struct {
        const char* name;
        EngineChange member;
        std::int64_t raw;
    } rows[] = {
        {"status", C::status(), 1},      {"context", C::context(), 2},       {"catalog", C::catalog(), 4},
        {"settings", C::settings(), 8},  {"library", C::library(), 16},      {"content", C::content(), 32},
        {"learning", C::learning(), 64}, {"execution", C::execution(), 128}, {"recording", C::recording(), 256},
        {"all", C::all(), -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.member.rawValue, row.raw);
        EXPECT_TRUE(C::all().contains(row.member));
        EXPECT_FALSE(row.member.isEmpty());
    }
    EXPECT_TRUE(C(0).isEmpty());
    EXPECT_TRUE(C{}.isEmpty());
    EXPECT_EQ((C{C::settings(), C::library(), C::content()}).rawValue, 56);
}

TEST(EngineChange, SetAlgebraWorksOnTheBits) {
    const C a{C::status(), C::context(), C::catalog()};  // 7
    const C b{C::catalog(), C::settings()};              // 12
    EXPECT_EQ((a | b).rawValue, 15);
    EXPECT_EQ((a & b).rawValue, 4);
    EXPECT_EQ((a ^ b).rawValue, 11);
    EXPECT_EQ((a - b).rawValue, 3);
    EXPECT_EQ((C::all() - C::status()).rawValue, -2);

    EXPECT_TRUE(C::context().isSubset(a));
    EXPECT_FALSE(b.isSubset(a));
    EXPECT_TRUE(a.isSuperset(C{C::status(), C::catalog()}));
    EXPECT_TRUE(C{}.isSubset(C{}));
    EXPECT_TRUE(a.isDisjoint(C::learning()));
    EXPECT_FALSE(a.isDisjoint(b));
    EXPECT_TRUE(a.contains(C{}));
    EXPECT_FALSE(a.contains(b));
}

TEST(EngineChange, InsertRemoveAndUpdateReportLikeASet) {
    C set{C::status()};
    EXPECT_EQ(set.insert(C::context()), std::make_pair(true, C::context()));
    EXPECT_EQ(set.insert(C::context()), std::make_pair(false, C::context()));
    // Partly present: new bits go in; the member is reported as inserted.
    EXPECT_EQ(set.insert(C{C::status(), C::library()}), std::make_pair(true, C{C::status(), C::library()}));
    EXPECT_EQ(set.rawValue, 19);

    EXPECT_EQ(set.remove(C::content()), std::nullopt);
    EXPECT_EQ(set.remove(C{C::library(), C::content()}), C::library());
    EXPECT_EQ(set.rawValue, 3);

    EXPECT_EQ(set.update(C::learning()), std::nullopt);
    EXPECT_EQ(set.update(C{C::status(), C::recording()}), C::status());
    EXPECT_EQ(set.rawValue, 1 + 2 + 64 + 256);
}

}  // namespace
}  // namespace vexmoor
