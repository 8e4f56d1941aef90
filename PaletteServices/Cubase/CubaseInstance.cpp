#include "PaletteServices/Cubase/CubaseInstance.hpp"

#include "PaletteCore/Support/Hashing.hpp"

#include <ostream>

namespace vexmoor {

std::optional<CubaseInstance> CubaseInstance::recognise(const RunningApplication& application) {
    if (!application.bundleIdentifier) return std::nullopt;
    // Asked first without a version: an identifier that is no host ends it
    // before anything else is read.
    if (!CubaseInstallation::fromBundleIdentifier(*application.bundleIdentifier, std::nullopt)) return std::nullopt;
    const std::optional<std::string_view> shortVersion =
        application.shortVersion ? std::optional<std::string_view>(*application.shortVersion) : std::nullopt;
    auto installation = CubaseInstallation::fromBundleIdentifier(*application.bundleIdentifier, shortVersion);
    if (!installation) return std::nullopt;
    return CubaseInstance{
        .pid = application.pid,
        .installation = std::move(*installation),
        .architecture = application.architecture,
        .bundleURL = application.bundleURL,
    };
}

std::string describe(const CubaseInstance& instance) {
    return instance.installation.preferencesFolderName() + " (pid " + std::to_string(instance.pid) + ")";
}

std::ostream& operator<<(std::ostream& out, const CubaseInstance& instance) { return out << describe(instance); }

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CubaseInstance>::operator()(const vexmoor::CubaseInstance& instance) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(instance.pid);
    vexmoor::hashCombine(seed, std::hash<vexmoor::CubaseInstallation>{}(instance.installation));
    vexmoor::hashCombine(seed, static_cast<std::size_t>(instance.architecture));
    vexmoor::hashCombine(seed, instance.bundleURL ? std::filesystem::hash_value(*instance.bundleURL) : 0);
    return seed;
}
