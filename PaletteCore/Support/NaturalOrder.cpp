#include "PaletteCore/Support/NaturalOrder.hpp"

#include "PaletteCore/Support/Unicode.hpp"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdint>

namespace vexmoor {

struct NaturalOrder::Collator {
    UCollator* handle = nullptr;
    ~Collator() {
        if (handle) ucol_close(handle);
    }
};

NaturalOrder::NaturalOrder(std::string_view locale) : collator_(std::make_unique<Collator>()) {
    std::string name(locale.empty() ? std::string_view(uloc_getDefault()) : locale);
    // ICU reads an unset or "C" environment as en_US_POSIX, whose rules
    // order by code point with case first: take the root rules instead.
    if (name == "C" || name == "POSIX" || name.find("POSIX") != std::string::npos) name.clear();
    UErrorCode status = U_ZERO_ERROR;
    collator_->handle = ucol_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_->handle = ucol_open("", &status);
    }
    if (U_FAILURE(status)) {
        collator_->handle = nullptr;
        return;
    }
    // Secondary strength: base letters and accents count, case does not.
    ucol_setStrength(collator_->handle, UCOL_SECONDARY);
    ucol_setAttribute(collator_->handle, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
}

NaturalOrder::~NaturalOrder() = default;
NaturalOrder::NaturalOrder(NaturalOrder&&) noexcept = default;
NaturalOrder& NaturalOrder::operator=(NaturalOrder&&) noexcept = default;

int NaturalOrder::compare(std::string_view a, std::string_view b) const {
    if (collator_ && collator_->handle) {
        UErrorCode status = U_ZERO_ERROR;
        const auto length = [](std::string_view text) {
            return static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
        };
        const UCollationResult result =
            ucol_strcollUTF8(collator_->handle, a.data(), length(a), b.data(), length(b), &status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    // Without collation data: code points of the folded texts.
    return unicode::compare(unicode::caseFolded(a), unicode::caseFolded(b));
}

}  // namespace vexmoor
