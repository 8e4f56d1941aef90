#pragma once

#include "PaletteServices/System/Log.hpp"
#include "support/ServicesTestSupport.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::test {

// The messages of one category and level a LogCapture caught, oldest
// first: EXPECT_EQ(logLines(log, "script"), (Lines{"ping failed: closed"})).
std::vector<std::string> logLines(const LogCapture& log, std::string_view category,
                                  LogLevel level = LogLevel::error);

}  // namespace vexmoor::test
