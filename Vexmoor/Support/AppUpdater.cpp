/*
 * Decides whether the information dictionary configures updates: the feed must parse strictly and
 * start with "https:", and the key must be standard Base64 whose length, worked out without
 * decoding it, is 32 bytes.
 */
#include "Vexmoor/Support/AppUpdater.hpp"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace vexmoor {

namespace {

std::optional<std::string> text(const JSONValue::Object& info, std::string_view key) {
    const auto found = info.find(std::string(key));
    if (found == info.end()) return std::nullopt;
    return found->second.stringValue();
}

// A Base64 character's value, or -1 for "=" and anything else outside the alphabet.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict standard Base64: groups of four, padding only at the very end,
// nothing outside the alphabet.
std::optional<std::size_t> decodedLength(std::string_view encoded) {
    if (encoded.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < encoded.size() && encoded[encoded.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < encoded.size(); ++i)
        if (base64Digit(encoded[i]) < 0) return std::nullopt;
    // Four characters give three bytes, less one per "=": 44 characters ending in one "=" give 44
    // / 4 * 3 - 1 = 32.
    return encoded.size() / 4 * 3 - padding;
}

}  // namespace

bool UpdateFeed::isConfigured(const JSONValue::Object& info) {
    const auto feed = text(info, feedURLKey);
    if (!feed) return false;
    const QUrl url(QString::fromStdString(*feed), QUrl::StrictMode);
    if (!url.isValid()) return false;
    // As written: QUrl would lower-case the scheme.
    if (feed->rfind("https:", 0) != 0) return false;
    // A missing key fails, and so does empty text, since it decodes to 0 bytes.
    const auto key = text(info, publicKeyKey);
    if (!key) return false;
    const auto length = decodedLength(*key);
    return length && *length == 32;
}

}  // namespace vexmoor
