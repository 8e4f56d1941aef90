#pragma once

#include "PaletteCore/Support/EnumNames.hpp"

#include <string_view>

namespace vexmoor {

// A latency the palette window measures and hands to the engine.
enum class EngineTiming { hotkeyToKeyWindow, hotkeyToResults, keystrokeToResults };

template <>
struct EnumTraits<EngineTiming> {
    static constexpr std::string_view typeName = "EngineTiming";
    static constexpr EnumCase<EngineTiming> cases[] = {
        {EngineTiming::hotkeyToKeyWindow, "hotkeyToKeyWindow"},
        {EngineTiming::hotkeyToResults, "hotkeyToResults"},
        {EngineTiming::keystrokeToResults, "keystrokeToResults"},
    };
};

}  // namespace vexmoor
