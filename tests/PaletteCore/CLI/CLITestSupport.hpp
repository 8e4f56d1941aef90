#pragma once

#include "PaletteCore/CLI/CLILineFramer.hpp"
#include "PaletteCore/Model/JSONValue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::testing {

// The JSON text of a value as one protocol line writes it, without the line feed.
template <class T>
std::string wire(const T& value) {
    std::string line = CLILineFramer::encodeLine(value);
    line.pop_back();
    return line;
}

template <class T>
T fromWire(std::string_view text) {
    return CLILineFramer::decodeLine<T>(text);
}

// Both roads a record takes: as line text, and as the JSON value a response
// carries. The text comes back byte for byte.
template <class T>
void expectRoundTrip(const T& value) {
    const std::string text = wire(value);
    SCOPED_TRACE(text);
    const T back = fromWire<T>(text);
    EXPECT_EQ(back, value);
    EXPECT_EQ(wire(back), text);
    EXPECT_EQ(JSONValue::encoding(value).template decode<T>(), value);
}

// The keys an encoded record writes, in ascending order.
template <class T>
std::vector<std::string> keysOf(const T& value) {
    const Json json = toJSON(value);
    std::vector<std::string> keys;
    for (const auto& member : json.items()) keys.push_back(member.key());
    return keys;
}

}  // namespace vexmoor::testing
