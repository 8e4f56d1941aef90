#include "PaletteCore/Cubase/CubaseInstallation.hpp"

#include "PaletteCore/Support/DecimalInteger.hpp"
#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <algorithm>

namespace vexmoor {
namespace {

constexpr std::string_view bundlePrefix = "com.steinberg.";
constexpr std::int64_t cpuTypeARM64 = 0x0100000C;
constexpr std::int64_t cpuTypeX86_64 = 0x01000007;
constexpr std::int64_t elfMachineAArch64 = 183;
constexpr std::int64_t elfMachineX86_64 = 62;

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::int64_t> componentsOf(std::optional<std::string_view> version) {
    std::vector<std::int64_t> out;
    if (!version) return out;
    std::string_view rest = *version;
    while (true) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            auto value = parseDecimalInteger(piece, PlusSign::accepted);
            if (!value) return {};
            out.push_back(*value);
        }
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return out;
}

}  // namespace

std::optional<CubaseInstallation> CubaseInstallation::fromBundleIdentifier(
    std::string_view bundleIdentifier, std::optional<std::string_view> shortVersion) {
    if (!bundleIdentifier.starts_with(bundlePrefix)) return std::nullopt;
    const std::string_view rest = bundleIdentifier.substr(bundlePrefix.size());
    for (CubaseProduct product : allCases<CubaseProduct>()) {
        const std::string word = unicode::lowercased(toString(product));
        if (!rest.starts_with(word)) continue;
        const std::string_view digits = rest.substr(word.size());
        if (!allDigits(digits)) return std::nullopt;
        auto number = parseDecimalInteger(digits);
        if (!number) return std::nullopt;
        const auto components = componentsOf(shortVersion);
        return CubaseInstallation{
            .product = product,
            .bundleIdentifier = std::string(bundleIdentifier),
            .majorVersion = components.empty() ? *number : components.front(),
            .version = shortVersion ? std::optional<std::string>(*shortVersion) : std::nullopt,
        };
    }
    return std::nullopt;
}

std::vector<std::int64_t> CubaseInstallation::versionComponents() const {
    return componentsOf(version ? std::optional<std::string_view>(*version) : std::nullopt);
}

std::string CubaseInstallation::preferencesFolderName() const {
    return std::string(toString(product)) + " " + std::to_string(majorVersion);
}

std::filesystem::path CubaseInstallation::preferencesDirectory(const std::filesystem::path& home) const {
    return home / "Library" / "Preferences" / preferencesFolderName();
}

std::filesystem::path CubaseInstallation::scriptDirectory(const std::filesystem::path& home, AppVariant variant) const {
    return vexmoor::scriptDirectory(product, home, variant);
}

CubaseArchitecture cubaseArchitecture(std::optional<std::int64_t> executableArchitecture) {
    if (executableArchitecture == cpuTypeARM64) return CubaseArchitecture::arm64;
    if (executableArchitecture == cpuTypeX86_64) return CubaseArchitecture::x86_64;
    return CubaseArchitecture::unknown;
}

CubaseArchitecture cubaseArchitectureFromELFMachine(std::optional<std::int64_t> machine) {
    if (machine == elfMachineAArch64) return CubaseArchitecture::arm64;
    if (machine == elfMachineX86_64) return CubaseArchitecture::x86_64;
    return CubaseArchitecture::unknown;
}

namespace CubaseLanguage {

std::optional<std::string> code(std::string_view langCfg) {
    const std::string text = unicode::validUTF8(langCfg);
    std::string result = unicode::lowercased(unicode::trimmed(text, unicode::isSeparatorControlOrFormat));
    if (result.empty()) return std::nullopt;
    return result;
}

}  // namespace CubaseLanguage

}  // namespace vexmoor

std::size_t std::hash<vexmoor::CubaseInstallation>::operator()(
    const vexmoor::CubaseInstallation& installation) const noexcept {
    std::size_t seed = static_cast<std::size_t>(installation.product);
    vexmoor::hashAppend(seed, installation.bundleIdentifier);
    vexmoor::hashAppend(seed, installation.majorVersion);
    vexmoor::hashCombine(seed, installation.version ? std::hash<std::string>{}(*installation.version) : 0);
    return seed;
}
