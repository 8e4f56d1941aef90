#include "Vexmoor/App/AboutCredits.hpp"

#include "PaletteCore/Model/AppBuild.hpp"
#include "PaletteCore/Support/Localization.hpp"
#include "PaletteCore/Support/Unicode.hpp"

#include <fstream>
#include <sstream>

namespace vexmoor {

AboutContent AboutContent::ofThisBuild(const std::optional<std::filesystem::path>& resourceDirectory) {
    return {.version = std::string(builtVersion()),
            .build = std::string(builtBuildNumber()),
            .credits = AboutCredits::fromResources(resourceDirectory)};
}

std::string AboutContent::versionLine() const { return L("Version %@ (build %@)", version, build); }

namespace AboutCredits {

std::string fromLicenceText(const std::string& licenceText) {
    return L("Vexmoor uses a software-update framework to keep itself up to date.") + "\n\n" + licenceText;
}

std::optional<std::string> fromResources(const std::optional<std::filesystem::path>& resourceDirectory) {
    if (!resourceDirectory) return std::nullopt;
    std::ifstream file(*resourceDirectory / licenceFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad() || unicode::validUTF8(text.str()) != text.str()) return std::nullopt;
    return fromLicenceText(text.str());
}

}  // namespace AboutCredits

}  // namespace vexmoor
