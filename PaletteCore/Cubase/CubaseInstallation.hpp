#pragma once

#include "PaletteCore/Cubase/CubaseProduct.hpp"
#include "PaletteCore/Support/EnumNames.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

// One installed or running host. Not persisted.
struct CubaseInstallation {
    CubaseProduct product = CubaseProduct::cubase;
    std::string bundleIdentifier;
    // From the short version when it reads, else from the identifier.
    std::int64_t majorVersion = 0;
    std::optional<std::string> version;  // the short version, unchanged

    // Nothing unless the identifier is exactly "com.steinberg.cubase<digits>"
    // or "com.steinberg.nuendo<digits>", whatever the short version.
    static std::optional<CubaseInstallation> fromBundleIdentifier(std::string_view bundleIdentifier,
                                                                  std::optional<std::string_view> shortVersion);

    // The numbers of `version` split at ".", or none at all when any piece
    // is not a decimal integer.
    std::vector<std::int64_t> versionComponents() const;
    // "Cubase 14"
    std::string preferencesFolderName() const;
    // <home>/Library/Preferences/<folder name>, the macOS layout everywhere.
    std::filesystem::path preferencesDirectory(const std::filesystem::path& home) const;
    std::filesystem::path scriptDirectory(const std::filesystem::path& home, AppVariant variant) const;

    friend bool operator==(const CubaseInstallation&, const CubaseInstallation&) = default;
};

// The processor architecture a host runs as.
enum class CubaseArchitecture { arm64, x86_64, unknown };

template <>
struct EnumTraits<CubaseArchitecture> {
    static constexpr std::string_view typeName = "CubaseArchitecture";
    static constexpr EnumCase<CubaseArchitecture> cases[] = {
        {CubaseArchitecture::arm64, "arm64"},
        {CubaseArchitecture::x86_64, "x86_64"},
        {CubaseArchitecture::unknown, "unknown"},
    };
};

// From the Mach-O CPU type of the host's executable; unknown for any type
// but 64-bit Arm and 64-bit Intel, and for none.
CubaseArchitecture cubaseArchitecture(std::optional<std::int64_t> executableArchitecture);
// The same from the ELF machine (e_machine) of the executable: 183 is
// 64-bit Arm, 62 is x86-64.
CubaseArchitecture cubaseArchitectureFromELFMachine(std::optional<std::int64_t> machine);

namespace CubaseLanguage {

// The host's interface language from the bytes of "lang.cfg", lower-cased;
// nothing when the file holds no visible text.
std::optional<std::string> code(std::string_view langCfg);

}  // namespace CubaseLanguage

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CubaseInstallation> {
    std::size_t operator()(const vexmoor::CubaseInstallation& installation) const noexcept;
};
