#include "Vexmoor/Settings/SupportPage.hpp"

#include "PaletteCore/Support/Localization.hpp"

#include <cctype>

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

std::string SupportPage::emailLink() const {
    // Everything but unreserved characters is escaped, so the address
    // cannot end the body or add fields.
    std::string body;
    for (const unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            body.push_back(static_cast<char>(c));
        } else {
            constexpr char hex[] = "0123456789ABCDEF";
            body += '%';
            body += hex[c >> 4];
            body += hex[c & 15];
        }
    }
    return "mailto:?subject=Vexmoor&body=" + body;
}

SupportPage SupportPage::current() {
    const auto bundle = Localization::bundle();
    if (!bundle || bundle->localizations.empty()) return forLanguage("en");
    return forLanguage(bundle->localizations.front());
}

}  // namespace vexmoor
