#include "Vexmoor/Settings/SupportPage.hpp"

#include "PaletteCore/Support/Localization.hpp"

namespace vexmoor {

namespace {

// Scheme and host of the maker's site, fixed when the app is built.
constexpr std::string_view siteAddress = VEXMOOR_SITE_ADDRESS;

}  // namespace

SupportPage SupportPage::forLanguage(std::string_view language) {
    const bool spanish = language.starts_with("es");
    std::string url = std::string(siteAddress) + (spanish ? "/es" : "/en") + "/vexmoor";
    std::string section = url + (spanish ? "#apoyar" : "#support");
    return {.url = std::move(url), .supportSection = std::move(section)};
}

SupportPage SupportPage::current() {
    const auto bundle = Localization::bundle();
    if (!bundle || bundle->localizations.empty()) return forLanguage("en");
    return forLanguage(bundle->localizations.front());
}

}  // namespace vexmoor
