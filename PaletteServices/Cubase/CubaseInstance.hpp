#pragma once

#include "PaletteCore/Cubase/CubaseInstallation.hpp"
#include "PaletteServices/Cubase/RunningApplication.hpp"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace vexmoor {

// A running Cubase or Nuendo.
struct CubaseInstance {
    std::int32_t pid = 0;
    CubaseInstallation installation;
    CubaseArchitecture architecture = CubaseArchitecture::unknown;
    std::optional<std::filesystem::path> bundleURL;

    // Nothing for any application but Cubase or Nuendo: only the bundle
    // identifier decides, with the short version setting the major version
    // when it reads; name and path play no part.
    static std::optional<CubaseInstance> recognise(const RunningApplication& application);

    CubaseProduct product() const { return installation.product; }
    const std::string& bundleIdentifier() const { return installation.bundleIdentifier; }
    std::int64_t majorVersion() const { return installation.majorVersion; }
    const std::optional<std::string>& version() const { return installation.version; }

    friend bool operator==(const CubaseInstance&, const CubaseInstance&) = default;
};

// "Cubase 14 (pid 4242)", for logs and test failures.
std::string describe(const CubaseInstance& instance);
std::ostream& operator<<(std::ostream& out, const CubaseInstance& instance);

}  // namespace vexmoor

template <>
struct std::hash<vexmoor::CubaseInstance> {
    std::size_t operator()(const vexmoor::CubaseInstance& instance) const noexcept;
};
