#pragma once

#include "PaletteCore/Model/JSONValue.hpp"

#include <string_view>

namespace vexmoor {

// An updater of the app, when one is configured: the status item enables
// its check entry with canCheckForUpdates(), and the settings window reads
// and writes the automatic checks. No backend exists on Linux, where the
// app always runs without one.
class AppUpdater {
public:
    virtual ~AppUpdater() = default;
    // A user-initiated check may start now (none is running).
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    virtual void checkForUpdates() = 0;
};

namespace UpdateFeed {

// The entries of the app's information dictionary that configure updates.
inline constexpr std::string_view feedURLKey = "VexmoorUpdateFeedURL";
inline constexpr std::string_view publicKeyKey = "VexmoorUpdatePublicKey";

// True when the feed address is text that parses as an address whose scheme
// is exactly "https", and the public key is text in standard Base64 (no
// white space, no line breaks) that decodes to 32 bytes.
bool isConfigured(const JSONValue::Object& info);

}  // namespace UpdateFeed
}  // namespace vexmoor
