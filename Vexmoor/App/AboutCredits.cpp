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

AboutCreditsText fromNotices(const std::string& notices) {
    return {.sentence = L("Vexmoor is built on these open-source libraries, used under their licences."),
            .notices = notices};
}

std::optional<AboutCreditsText> fromResources(const std::optional<std::filesystem::path>& resourceDirectory) {
    if (!resourceDirectory) return std::nullopt;
    std::ifstream file(*resourceDirectory / noticesFileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad() || unicode::validUTF8(text.str()) != text.str()) return std::nullopt;
    return fromNotices(text.str());
}

}  // namespace AboutCredits

}  // namespace vexmoor
