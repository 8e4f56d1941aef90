#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vexmoor {

// The interface's English texts are the localization keys. Where a text
// names a place, product or key of another desktop ("System Settings",
// "your Mac", "⌘D"), this build shows its own words instead: `L` looks the
// key up here first and translates what it finds. Both texts carry the
// same placeholders.
namespace PlatformTexts {

struct Entry {
    std::string_view key;   // the text as the sources pass it to `L`
    std::string_view text;  // what this desktop shows, in English
};

// Every replacement of this build, sorted by key.
std::span<const Entry> entries();

// This desktop's English text for `key`, when it has its own.
std::optional<std::string_view> replacement(std::string_view key);

}  // namespace PlatformTexts
}  // namespace vexmoor
