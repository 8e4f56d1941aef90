// The header alone: whoever reads profiles must be able to catch the
// errors it throws without knowing where they are declared.
#include "PaletteCore/Persistence/Profile.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(ProfileTest, NewerSchemaIsRefusedBeforeTheMembers) {
    try {
        Profile::decode(R"({"schema":3,"settings":"whatever"})");
        ADD_FAILURE() << "decoded";
    } catch (const PersistenceError& e) {
        const auto* newer = e.as<PersistenceError::NewerSchema>();
        ASSERT_NE(newer, nullptr);
        EXPECT_EQ(*newer, (PersistenceError::NewerSchema{3, 1}));
    }
}

}  // namespace
}  // namespace vexmoor
