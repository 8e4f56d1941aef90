#include "ProtocolTestSupport.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <cstdio>
#include <stdexcept>

namespace vexmoor::test {

std::vector<std::uint8_t> hexBytes(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string hexString(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!out.empty()) out += ' ';
        out += pair;
    }
    return out;
}

std::vector<char16_t> utf16Units(std::string_view text) {
    std::vector<char16_t> units;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t scalar = unicode::decodeScalar(text, pos);
        if (scalar >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
    }
    return units;
}

std::vector<std::uint8_t> replyChunk(const std::vector<char16_t>& units, bool isLast) {
    std::vector<std::uint8_t> frame = {0xF0, 0x7D, static_cast<std::uint8_t>(isLast ? 0x10 : 0x11)};
    for (char16_t u : units) {
        frame.push_back(static_cast<std::uint8_t>(u >> 14));
        frame.push_back(static_cast<std::uint8_t>((u >> 7) & 0x7F));
        frame.push_back(static_cast<std::uint8_t>(u & 0x7F));
    }
    frame.push_back(0xF7);
    return frame;
}

std::vector<std::vector<std::uint8_t>> replyChunks(std::string_view json, std::size_t unitsPerChunk) {
    const auto units = utf16Units(json);
    std::vector<std::vector<std::uint8_t>> chunks;
    std::size_t start = 0;
    do {
        const std::size_t end = std::min(units.size(), start + unitsPerChunk);
        chunks.push_back(replyChunk(
            {units.begin() + static_cast<std::ptrdiff_t>(start), units.begin() + static_cast<std::ptrdiff_t>(end)},
            end == units.size()));
        start = end;
    } while (start < units.size());
    return chunks;
}

}  // namespace vexmoor::test
