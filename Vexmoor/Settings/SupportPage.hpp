#pragma once

#include <string>
#include <string_view>

namespace vexmoor {

// The maker's product page in the interface's language: English at
// /en/vexmoor with the section "#support", Spanish at /es/vexmoor with
// "#apoyar".
struct SupportPage {
    std::string url;             // the page, shared with others
    std::string supportSection;  // the same page at its support section

    // "es…" (case-sensitive) gives the Spanish page, anything else English.
    static SupportPage forLanguage(std::string_view language);
    // A new mail with the product's name as its subject and the page's
    // address as its body.
    std::string emailLink() const;

    // For the first language of the translations in use, or English when
    // they name none.
    static SupportPage current();

    friend bool operator==(const SupportPage&, const SupportPage&) = default;
};

}  // namespace vexmoor
