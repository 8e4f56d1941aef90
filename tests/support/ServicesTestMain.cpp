#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/System/ProcessPolicy.hpp"

#include <gtest/gtest.h>

#include <memory>

// The services tests' main: a broken invariant throws, so the fault shows,
// and log lines stay in memory instead of reaching the machine's log.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    vexmoor::setInvariantPolicy(vexmoor::InvariantPolicy::throwLogicError);
    vexmoor::setLogSink(std::make_shared<vexmoor::MemoryLogSink>());
    return RUN_ALL_TESTS();
}
