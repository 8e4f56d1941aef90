#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexmoor {

// Release or development build: every name and number that differs between
// the two.
enum class AppVariant { release, development };

template <>
struct EnumTraits<AppVariant> {
    static constexpr std::string_view typeName = "AppVariant";
    static constexpr EnumCase<AppVariant> cases[] = {
        {AppVariant::release, "release"},
        {AppVariant::development, "development"},
    };
};

// Exactly "ad.tesk.Vexmoor" is the release build; anything else, and no
// identifier, the development build.
AppVariant appVariant(std::optional<std::string_view> bundleIdentifier);

// The variant of this process, from the identifier the build was made with.
// Fixed on first use.
AppVariant currentAppVariant();
// The identifier this build carries.
std::string_view builtBundleIdentifier();

std::string_view bundleIdentifier(AppVariant v);
std::string_view bundleName(AppVariant v);
std::string_view midiPortName(AppVariant v);
std::int32_t midiSourceUniqueID(AppVariant v);
std::int32_t midiDestinationUniqueID(AppVariant v);
KeyCombo defaultHotkey(AppVariant v);
std::string_view scriptDeviceName(AppVariant v);
std::string_view dataDirectoryName(AppVariant v);
std::string_view scriptFileName(AppVariant v);

}  // namespace vexmoor
