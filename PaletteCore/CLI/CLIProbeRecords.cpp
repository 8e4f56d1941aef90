#include "PaletteCore/CLI/CLIProbeRecords.hpp"

#include <string_view>

namespace vexmoor {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An optional sign, then one or two hex digits: the caller never passes more.
std::optional<std::int64_t> hexNumber(std::string_view text) {
    std::int64_t sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') sign = -1;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return sign * value;
}

bool isSeparator(char c) { return c == ',' || c == ' ' || c == ':'; }

// Appends the values of one piece; false when it is not hex.
bool appendPiece(std::string_view piece, std::vector<std::int64_t>& values) {
    if (piece.size() >= 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) piece.remove_prefix(2);
    if (piece.empty()) return false;
    if (piece.size() <= 2) {
        const auto value = hexNumber(piece);
        if (!value) return false;
        values.push_back(*value);
        return true;
    }
    if (piece.size() % 2 != 0) return false;
    for (std::size_t at = 0; at < piece.size(); at += 2) {
        const auto value = hexNumber(piece.substr(at, 2));
        if (!value) return false;
        values.push_back(*value);
    }
    return true;
}

}  // namespace

std::optional<std::vector<std::int64_t>> CLIRawArgs::parseHex(std::span<const std::string> words) {
    std::vector<std::int64_t> values;
    for (const std::string& word : words) {
        const std::string_view text(word);
        std::size_t at = 0;
        while (at < text.size()) {
            if (isSeparator(text[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && !isSeparator(text[end])) ++end;
            if (!appendPiece(text.substr(at, end - at), values)) return std::nullopt;
            at = end;
        }
    }
    if (values.empty()) return std::nullopt;
    return values;
}

}  // namespace vexmoor
