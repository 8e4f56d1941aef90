/*
 * Checks UpdateFeed::isConfigured, which accepts an info dictionary only when it holds a feed
 * address using the lower-case https scheme and a public key that is strict Base64 of exactly 32
 * bytes. Each case changes one part of the accepted pair and its name goes into the failure
 * message.
 */
#include "Vexmoor/Support/AppUpdater.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vexmoor {
namespace {

// Base64 of 31, 32 and 33 bytes.
const std::string key31 = std::string(40, 'A') + "AA==";
// 42 digits and one padding sign make 44 characters, 11 groups of 3 bytes less one, so 32 bytes.
const std::string key32 = std::string(42, 'A') + "A=";
// 44 characters with no padding come to 33 bytes, one too many.
const std::string key33(44, 'A');

// A null JSONValue means leave the entry out, so a case can drop the feed or the key entirely
// rather than store a null under its name.
JSONValue::Object info(JSONValue feed, JSONValue key) {
    JSONValue::Object result;
    if (!feed.isNull()) result.emplace(std::string(UpdateFeed::feedURLKey), std::move(feed));
    if (!key.isNull()) result.emplace(std::string(UpdateFeed::publicKeyKey), std::move(key));
    return result;
}

TEST(UpdateFeedTest, ConfiguredOnlyWithAnHTTPSFeedAndA32ByteKey) {
    const std::string feed = "https://updates.example.org/appcast.xml";
    struct Case {
        const char* name;
        JSONValue::Object info;
        bool expected;
    } cases[] = {
        {"https and 32 bytes", info(feed, key32), true},
        {"32 bytes of other digits", info(feed, "q83vEjRWeJq83vEjRWeJq83vEjRWeJq83vEjRWeJq80="), true},
        {"no dictionary", {}, false},
        {"no feed", info(nullptr, key32), false},
        {"no key", info(feed, nullptr), false},
        {"plain http", info("http://updates.example.org/appcast.xml", key32), false},
        {"upper-case scheme", info("HTTPS://updates.example.org/appcast.xml", key32), false},
        {"another scheme", info("ftp://updates.example.org/appcast.xml", key32), false},
        {"no scheme", info("updates.example.org/appcast.xml", key32), false},
        {"not an address", info("https://exa mple.org/", key32), false},
        {"feed not text", info(42, key32), false},
        {"key not text", info(feed, 32), false},
        {"31 bytes", info(feed, key31), false},
        {"33 bytes", info(feed, key33), false},
        {"trailing line break", info(feed, key32 + "\n"), false},
        {"inner space", info(feed, key32.substr(0, 20) + " " + key32.substr(21)), false},
        {"outside the alphabet", info(feed, std::string(43, 'A') + "-"), false},
        {"padding inside", info(feed, std::string(20, 'A') + "==" + std::string(22, 'A')), false},
        {"length not a multiple of four", info(feed, std::string(43, 'A')), false},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateFeed::isConfigured(c.info), c.expected) << c.name;
}

}  // namespace
}  // namespace vexmoor
