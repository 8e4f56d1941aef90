// Any JSON text as an untyped value: written and read again it is the same
// value, writes the same text, and equal values hash alike.

#include "FuzzSupport.hpp"

#include "PaletteCore/Model/JSONValue.hpp"

#include <functional>

using namespace vexmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    JSONValue value;
    try {
        value = JSONValue::fromJson(parseJSONText(fuzz::text(data, size)));
    } catch (const DecodingError&) {
        return 0;
    }
    std::string written;
    try {
        written = encodeJSONText(value);
    } catch (const EncodingError&) {
        return 0;  // NaN and infinity have no JSON form
    }
    const JSONValue read = JSONValue::fromJson(parseJSONText(written));
    fuzz::require(read == value, "a value reads back as itself");
    fuzz::require(std::hash<JSONValue>{}(read) == std::hash<JSONValue>{}(value), "equal values hash alike");
    fuzz::require(encodeJSONText(read) == written, "a value writes the same text again");
    return 0;
}
