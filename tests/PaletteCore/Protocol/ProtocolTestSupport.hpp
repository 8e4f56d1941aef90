#pragma once

#include "PaletteCore/Protocol/ScriptTag.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor::test {

// A tag the test knows to be valid.
inline ScriptTag tag(std::int64_t raw) { return *ScriptTag::fromRawValue(raw); }

// Bytes written as hex pairs separated by spaces: "F0 7D 03 F7".
std::vector<std::uint8_t> hexBytes(std::string_view text);
std::string hexString(const std::vector<std::uint8_t>& bytes);

// The UTF-16 code units of a UTF-8 text.
std::vector<char16_t> utf16Units(std::string_view text);

// One reply chunk as the script sends it: F0 7D code (hi mid lo)* F7.
std::vector<std::uint8_t> replyChunk(const std::vector<char16_t>& units, bool isLast);

// A whole reply cut into chunks of at most `unitsPerChunk` units.
std::vector<std::vector<std::uint8_t>> replyChunks(std::string_view json, std::size_t unitsPerChunk);

}  // namespace vexmoor::test
